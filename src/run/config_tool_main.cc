// trelk-config: makes and reads the configuration file TRELK.CNF as text.
//
//   trelk-config show FILE            the record as text, one setting a line
//   trelk-config write FILE [TEXT]    the record from the text in TEXT (or
//                                     standard input); other bytes are kept
//   trelk-config init [--force] FILE  a starting record for a new board
//                                     (--force before or after FILE)
//
// "-" for FILE or TEXT is standard input (show's FILE, write's TEXT) or
// standard output (write's and init's FILE).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/config_text.h"
#include "fsys/disk.h"
#include "fsys/failure.h"
#include "fsys/raw_file.h"
#include "fsys/standard_descriptors.h"
#include "run/version_text.h"
#include "screen/standard_streams.h"

namespace {

constexpr int kOk = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

// A configuration file is one record, perhaps followed by a few bytes that
// write keeps; anything larger is no configuration file, and a text of
// settings is far smaller than this too.
constexpr std::int64_t kMaxConfigFile = 64 * 1024;
constexpr std::int64_t kMaxConfigText = 1024 * 1024;

constexpr const char* kUsageLine =
    "usage: trelk-config show FILE | write FILE [TEXT] | init [--force] FILE\n";

constexpr const char* kUsageText =
    "usage: trelk-config show FILE\n"
    "       trelk-config write FILE [TEXT]\n"
    "       trelk-config init [--force] FILE\n"
    "       trelk-config --help | --version\n"
    "\n"
    "show   prints the configuration record in FILE (such as TRELK.CNF) as text,\n"
    "       one setting a line.\n"
    "write  stores the settings of the text file TEXT (standard input when no TEXT\n"
    "       is given) into FILE. Settings the text leaves out keep their values;\n"
    "       text that cannot be stored is refused and FILE is left as it was.\n"
    "init   writes a starting record for a new board into FILE; an existing FILE\n"
    "       is replaced only with --force.\n"
    "\n"
    "A FILE or TEXT of - is standard input (show, write's TEXT) or standard\n"
    "output (write's and init's FILE): trelk-config write - < cnf.txt > TRELK.CNF\n"
    "\n"
    "  -h, --help     this text\n"
    "  -V, --version  the version and licence\n"
    "\n"
    "Exit status: 0 when done, 1 when refused or a file cannot be read or\n"
    "written, 2 for a usage error. See trelk-config(1).\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "trelk-config: %s (see trelk-config --help)\n%s", problem.c_str(),
               kUsageLine);
  return kUsage;
}

// "-" in the place of a file is standard input or standard output.
constexpr const char* kStandardStream = "-";

bool IsStandardStream(const std::string& file) { return file == kStandardStream; }

// The file's name in messages: standard input or output by that name.
std::string Named(const std::string& file, const char* stream) {
  return IsStandardStream(file) ? stream : file;
}

// All of standard input, at most limit bytes; false (said on stderr) when
// there is more, or when it cannot be read.
bool ReadStandardInput(std::int64_t limit, const std::string& refusal, std::string* bytes) {
  char block[64 * 1024];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, stdin)) > 0;) {
    bytes->append(block, got);
    if (static_cast<std::int64_t>(bytes->size()) > limit) {
      std::fprintf(stderr, "trelk-config: standard input holds more than %lld bytes; %s\n",
                   static_cast<long long>(limit), refusal.c_str());
      return false;
    }
  }
  if (std::ferror(stdin)) {
    std::fprintf(stderr, "trelk-config: standard input cannot be read; %s\n", refusal.c_str());
    return false;
  }
  return true;
}

int Show(trelk::Disk& disk, const std::string& file, trelk::StreamErrors& errors) {
  std::string record;
  if (IsStandardStream(file)) {
    if (!ReadStandardInput(kMaxConfigFile, "no configuration record", &record)) return kRefused;
  } else {
    record = trelk::ReadWholeFile(disk, file, kMaxConfigFile);
  }
  const std::string name = Named(file, "standard input");
  // The text that write reads, given where the record belongs: showing it
  // as a record would print nonsense settings.
  if (trelk::LooksLikeConfigText(record)) {
    std::fprintf(stderr,
                 "trelk-config: %s is a text of settings, not a configuration record; store it "
                 "with: trelk-config write TRELK.CNF %s\n",
                 name.c_str(), IsStandardStream(file) ? "-" : file.c_str());
    return kRefused;
  }
  // trelk reads the first 214 bytes whatever the size; another size is
  // likely another file, or a record cut short.
  if (record.size() != trelk::kConfigRecordSize) {
    std::fprintf(stderr,
                 "trelk-config: warning: %s is %zu bytes long, not the %zu of a configuration "
                 "record%s\n",
                 name.c_str(), record.size(), trelk::kConfigRecordSize,
                 record.size() < trelk::kConfigRecordSize ? "; the missing bytes show as zero"
                                                          : "; the bytes past it are not shown");
  }
  const std::string text = trelk::ConfigRecordText(record);
  trelk::WriteStandardOutput(text, &errors.out);
  return kOk;
}

// So many bad lines tell that the text is no settings text at all.
constexpr std::size_t kMostLinesTold = 50;

int Write(trelk::Disk& disk, const std::string& file, const std::string* text_file,
          trelk::StreamErrors& errors) {
  const bool to_output = IsStandardStream(file);
  const std::string refusal = to_output ? "nothing written" : file + " not changed";
  std::string text;
  std::string text_name = "standard input";
  if (text_file != nullptr && !IsStandardStream(*text_file)) {
    text = trelk::ReadWholeFile(disk, *text_file, kMaxConfigText);
    text_name = *text_file;
  } else if (!ReadStandardInput(kMaxConfigText, refusal, &text)) {
    return kRefused;
  }
  // Standard output gets a new record, as a new file does.
  const bool exists = !to_output && trelk::HostPathExists(disk, file);
  const std::string old = exists ? trelk::ReadWholeFile(disk, file, kMaxConfigFile) : std::string();
  // A new file starts from the starting record, so that settings the text
  // leaves out have sensible values.
  const std::string base = exists ? old : trelk::InitialConfigRecord();
  std::string record;
  std::vector<trelk::ConfigTextError> bad;
  if (!trelk::ApplyConfigText(text, base, &record, &bad)) {
    // One line for each, the last saying that nothing changed.
    const std::size_t told = std::min(bad.size(), kMostLinesTold);
    for (std::size_t i = 0; i < told; ++i) {
      std::string line = text_name + " line " + std::to_string(bad[i].line) + ": " + bad[i].message;
      if (i + 1 == told && told < bad.size()) {
        line += "; and " + std::to_string(bad.size() - told) + " more lines that cannot be stored";
      }
      if (i + 1 == told) line += "; " + refusal;
      std::fprintf(stderr, "trelk-config: %s\n", line.c_str());
    }
    return kRefused;
  }
  // Bytes after the record are not read by trelk; they stay as they were.
  if (old.size() > record.size()) record += old.substr(record.size());
  if (to_output) {
    trelk::WriteStandardOutput(record, &errors.out);
  } else if (!exists || record != old) {
    trelk::ReplaceWholeFile(disk, file, record);
  }
  return kOk;
}

int Init(trelk::Disk& disk, const std::string& file, bool force, trelk::StreamErrors& errors) {
  if (IsStandardStream(file)) {
    trelk::WriteStandardOutput(trelk::InitialConfigRecord(), &errors.out);
    return kOk;
  }
  if (!force && trelk::HostPathExists(disk, file)) {
    std::fprintf(stderr, "trelk-config: %s exists; not replaced (use init --force to replace it)\n",
                 file.c_str());
    return kRefused;
  }
  trelk::ReplaceWholeFile(disk, file, trelk::InitialConfigRecord());
  return kOk;
}

// A failure in the tool's words: the file, what failed and why, and the
// code once.
std::string FailureText(const trelk::Failure& failure) {
  std::string text;
  const std::string& path = failure.host_path().empty() ? failure.dos_path() : failure.host_path();
  if (!path.empty()) text = path + ": ";
  text += failure.message();
  if (failure.sys_errno() != 0) text += ": " + trelk::ErrnoText(failure.sys_errno());
  return text + " (failure code " + std::to_string(failure.code()) + ")";
}

int Main(int argc, char** argv, trelk::StreamErrors& errors) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command given");
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsageText, stdout);
    return kOk;
  }
  if (args[0] == "--version" || args[0] == "-V") {
    std::fputs(trelk::VersionText("trelk-config").c_str(), stdout);
    return kOk;
  }
  trelk::PosixDisk disk;
  try {
    const std::string& command = args[0];
    if (command == "show") {
      if (args.size() != 2) return Usage("show takes one FILE");
      return Show(disk, args[1], errors);
    }
    if (command == "write") {
      if (args.size() != 2 && args.size() != 3)
        return Usage("write takes FILE and an optional TEXT");
      return Write(disk, args[1], args.size() == 3 ? &args[2] : nullptr, errors);
    }
    if (command == "init") {
      bool force = false;
      std::vector<std::string> files;
      for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--force" || args[i] == "-f") {
          force = true;
        } else {
          files.push_back(args[i]);
        }
      }
      if (files.size() != 1) return Usage("init takes [--force] FILE");
      return Init(disk, files[0], force, errors);
    }
    return Usage("unknown command \"" + command + "\"");
  } catch (const trelk::Failure& failure) {
    std::fprintf(stderr, "trelk-config: %s\n", FailureText(failure).c_str());
    return kRefused;
  }
}
}  // namespace

int main(int argc, char** argv) {
  trelk::OpenClosedStandardStreams();
  trelk::IgnoreBrokenPipes();
  trelk::StreamErrors errors;
  const int status = Main(argc, argv, errors);
  return trelk::FinishStandardStreams("trelk-config", status, kRefused, errors);
}
