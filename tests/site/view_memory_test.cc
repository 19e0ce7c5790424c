// trelk-view holds a block, not a line: a file that is one line of 100 MB
// (or an included file that is one line of 40 MB) is shown as text, as an
// HTML page and as a site with the memory of a small file. The programs'
// peak resident memory is read from the kernel's accounting of the child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "support/sample_site.h"

namespace trelk {
namespace {

using test_support::TempDir;

constexpr long kLimitKiB = 32 * 1024;

// One line of size bytes of text in one colour (light yellow on blue when
// coloured, else the default), with characters to escape and code page 437
// now and then, written a megabyte at a time; no line end.
void WriteOneLine(const std::string& path, std::size_t size, bool coloured) {
  std::string block;
  while (block.size() < (1U << 20)) block += "<one & line> of text, \xCD\xCD ";
  block.resize(1U << 20);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  if (coloured) {
    ASSERT_EQ(::write(fd, "@X1E", 4), 4);
  }
  for (std::size_t written = 0; written < size; written += block.size()) {
    ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
  }
  ::close(fd);
}

struct Peak {
  int exit_status = -1;
  long max_rss_kib = 0;
};

// Runs program in cwd, output to /dev/null, and gives its peak resident
// memory.
Peak RunMeasured(const std::string& program, const std::vector<std::string>& args,
                 const std::string& cwd) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  Peak peak;
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0) {
  }
  if (WIFEXITED(status)) peak.exit_status = WEXITSTATUS(status);
  peak.max_rss_kib = usage.ru_maxrss;
  return peak;
}

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

TEST(ViewMemory, AOneLineFileOf100MBNeedsABlockNotTheLine) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers' own memory says nothing of the program's";
  TempDir dir;
  test_support::CopySampleBoard(dir);
  ASSERT_EQ(test_support::RunBoard(dir).exit_status, 0);
  // The master listing one line of 100 MB, and the Bulletin including a
  // file that is one line of 40 MB.
  WriteOneLine(dir.Path("BBS/ALLFILES.TXT"), 100U << 20, true);
  WriteOneLine(dir.Path("BBS/HUGE.INC"), 40U << 20, false);
  WriteOneLine(dir.Path("BBS/PLAIN.TXT"), 100U << 20, false);
  std::string bulletin = test_support::ReadHostFile(dir.Path("BBS/BULLETIN.TXT"));
  test_support::WriteHostFile(dir.Path("BBS/BULLETIN.TXT"), "%C:\\BBS\\HUGE.INC\r\n" + bulletin);

  const std::string view = test_support::BuiltProgram("trelk-view");
  const std::string drive = "C:=" + dir.path();
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"plain", {"--drive", drive, dir.Path("BBS/PLAIN.TXT")}},
      {"plain, coloured", {"--drive", drive, "--color=always", dir.Path("BBS/ALLFILES.TXT")}},
      {"--html", {"--drive", drive, "--html", dir.Path("BBS/PLAIN.TXT")}},
      {"--html, coloured", {"--drive", drive, "--html", dir.Path("BBS/ALLFILES.TXT")}},
      {"--html, the 40 MB line included",
       {"--drive", drive, "--html", dir.Path("BBS/BULLETIN.TXT")}},
      {"--site", {"--drive", drive, "--site", dir.Path("site")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Peak peak = RunMeasured(view, c.args, dir.Path("BBS"));
    std::cout << c.name << ": " << peak.max_rss_kib / 1024 << " MiB resident at most\n";
    EXPECT_EQ(peak.exit_status, 0);
    EXPECT_LT(peak.max_rss_kib, kLimitKiB);
  }
  // The site has the whole line: both big files' text is in its pages.
  std::size_t pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path("site"))) {
    pages += static_cast<std::size_t>(entry.file_size());
  }
  EXPECT_GT(pages, std::size_t{140} << 20);
}

}  // namespace
}  // namespace trelk
