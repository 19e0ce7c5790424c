// The trelk-view program: files named on the host command line, include
// lines resolved through the drive mapping, notes and failures on stderr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

const std::string kReset = "\x1b[0m";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0, end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1) {
    lines.push_back(text.substr(pos, end - pos));
  }
  return lines;
}

// Colours are asked for: the output here is a file, not a terminal.
test_support::ProgramResult View(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "--color=always");
  return test_support::RunProgram(test_support::BuiltProgram("trelk-view"), args, dir.Path("BBS"));
}

// C: is the scratch directory; the board's main directory is BBS.
void WriteBoard(const TempDir& dir) {
  dir.Write("BBS/DISPLAY/TITLE", "@X1ETitle \xCD\r\n");
  // Includes: the title by a lower-case DOS path, itself by its DOS path, a
  // file that is not there, and a path relative to the main directory.
  dir.Write("BBS/HEAD.TKL",
            "%c:\\bbs\\display\\title\r\n%C:\\BBS\\HEAD.TKL\r\n%C:\\BBS\\NONE\r\n"
            "%DISPLAY\\TITLE\r\nend\r\n");
}

TEST(ViewProgram, ShowsIncludesOnceAndNotesWhatItPassesOver) {
  TempDir dir;
  WriteBoard(dir);
  const auto run = View(dir, {"--drive", "C:=" + dir.path(), "HEAD.TKL"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "\x1b[0;93;44mTitle ═" + kReset + "\n\x1b[0;93;44mend" + kReset + "\n");
  const std::vector<std::string> notes = Lines(run.err);
  ASSERT_EQ(notes.size(), 3u) << run.err;
  EXPECT_EQ(notes[0],
            "trelk-view: HEAD.TKL line 2: %C:\\BBS\\HEAD.TKL: already shown; not shown again");
  EXPECT_EQ(notes[1].rfind("trelk-view: HEAD.TKL line 3: %C:\\BBS\\NONE: ", 0), 0u) << notes[1];
  EXPECT_NE(notes[1].find("53"), std::string::npos) << notes[1];  // file not found
  EXPECT_EQ(notes[2],
            "trelk-view: HEAD.TKL line 4: %DISPLAY\\TITLE: already shown; not shown again");
}

TEST(ViewProgram, WithoutTheDriveMappingIncludesOnTheDriveAreNoted) {
  TempDir dir;
  WriteBoard(dir);
  const auto run = View(dir, {"HEAD.TKL"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Only the relative include and the plain line are shown.
  EXPECT_EQ(run.out, "\x1b[0;93;44mTitle ═" + kReset + "\n\x1b[0;93;44mend" + kReset + "\n");
  EXPECT_NE(run.err.find("line 1: %c:\\bbs\\display\\title: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("68"), std::string::npos) << run.err;  // device unavailable
}

TEST(ViewProgram, HtmlIsOnePageWithABlockForEachFile) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("BBS/B.TXT", "@X4Fsecond\r\n");
  const auto run = View(dir, {"--html", "--drive=C:=" + dir.path(), "HEAD.TKL", "B.TXT"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(run.out.find("<title>trelk-view: HEAD.TKL B.TXT</title>"), std::string::npos);
  const std::size_t first = run.out.find("<pre class=\"board\" title=\"HEAD.TKL\">");
  const std::size_t second = run.out.find("<pre class=\"board\" title=\"B.TXT\">");
  ASSERT_NE(first, std::string::npos) << run.out;
  ASSERT_NE(second, std::string::npos) << run.out;
  EXPECT_LT(first, second);
  EXPECT_NE(run.out.find("<span class=\"f14 b1\">Title ═</span>", first), std::string::npos);
  EXPECT_NE(run.out.find("<span class=\"f15 b4\">second</span>", second), std::string::npos);
  EXPECT_TRUE(run.out.ends_with("</body>\n</html>\n"));
}

TEST(ViewProgram, AFileThatCannotBeReadFailsButTheOthersAreShown) {
  TempDir dir;
  dir.Write("BBS/B.TXT", "shown\r\n");
  const auto run = View(dir, {"MISSING.TXT", "B.TXT"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.out.find("shown"), std::string::npos);
  EXPECT_NE(run.err.find("trelk-view: MISSING.TXT: "), std::string::npos) << run.err;

  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{},
                                             {"--drive", "C:/x", "B.TXT"},
                                             {"--frob", "B.TXT"},
                                             {"--drive"},
                                             {"--drive", "C:=/a", "--drive=c:=/b", "B.TXT"}}) {
    const auto usage = View(dir, bad);
    EXPECT_EQ(usage.exit_status, 2) << ::testing::PrintToString(bad);
    EXPECT_NE(usage.err.find("usage: trelk-view"), std::string::npos);
  }
}

}  // namespace
}  // namespace trelk
