// trelk-view: shows board text files the way a caller sees them, with their
// "@X" colours and include lines, as ANSI text or as one HTML page.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "fsys/disk.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fsys/host_path.h"
#include "fsys/raw_file.h"
#include "fsys/run_user.h"
#include "fsys/standard_descriptors.h"
#include "run/command_line.h"
#include "run/version_text.h"
#include "screen/colour_choice.h"
#include "screen/standard_streams.h"
#include "site/site_builder.h"
#include "view/view.h"

namespace {

constexpr int kOk = 0;
// Also the status when the site is not built or the current directory cannot be read, and the one
// main hands to FinishStandardStreams.
constexpr int kUnreadable = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageLine =
    "usage: trelk-view [--drive X:=DIR]... [--html] [--color[=WHEN]] FILE... "
    "| --site DIR [--title TEXT] [--user NAME] [--days N] [--quiet | --verbose]\n";

constexpr const char* kUsageText =
    "usage: trelk-view [--drive X:=DIR]... [--html] [--color[=WHEN]] FILE...\n"
    "       trelk-view [--drive X:=DIR]... --site DIR [--title TEXT] [--user NAME]\n"
    "                  [--days N] [--quiet | --verbose]\n"
    "\n"
    "Shows each FILE (a header file, a listing, the Bulletin...) as the board\n"
    "shows it to a caller: \"@X\" colour codes become colours, code page 437\n"
    "becomes UTF-8 and an include line (\"%\" and a DOS path) shows the included\n"
    "file in its place, once per file. Include paths with a drive letter need\n"
    "the drive's mapping, as for trelk; paths without one are taken from the\n"
    "current directory. A FILE of \"-\" is standard input.\n"
    "\n"
    "  --drive X:=DIR  DOS drive X: is the host directory DIR (one per drive)\n"
    "  --html          write one self-contained HTML page instead of ANSI text\n"
    "  --color[=WHEN]  ANSI colours: auto (the default: only to a terminal, not\n"
    "                  with NO_COLOR set or TERM=dumb), always (--color), never\n"
    "  --site DIR      run in the board's main directory after a run: build the\n"
    "                  board's listings, Bulletin and directory lists as a static\n"
    "                  web site in DIR (index.html first), put in place when whole\n"
    "  --title TEXT    the site's title (default: the configuration's BoardTitle)\n"
    "  --user NAME     started as root, build the site as NAME (default: the owner\n"
    "                  of DIR, or of the folder it is made in; root keeps root)\n"
    "  --days N        the site's new files are those of the last N days (1 to\n"
    "                  3650; default 14)\n"
    "  -q, --quiet     with --site: print nothing when the site is built\n"
    "  --verbose       with --site: a line for each include line passed over\n"
    "                  (else one line counts those that name no file)\n"
    "  -h, --help      this text\n"
    "  -V, --version   the version and licence\n"
    "\n"
    "Exit status: 0 when every FILE was shown, 1 when one could not be read,\n"
    "2 for a usage error. See trelk-view(1).\n";

// Returns the exit status, so that the option loop can report a problem and leave Main in one
// statement.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "trelk-view: %s (see trelk-view --help)\n%s", problem.c_str(), kUsageLine);
  return kUsage;
}

// Whether an include note is of a file that is not there (the code of a
// missing file or of a missing directory on its way).
bool NamesNoFile(std::string_view note) {
  // The colon after the number keeps 53 from matching a longer one such as 530. The test rests on
  // the wording of the notes: if that changes, these notes are printed one by one and no longer
  // counted.
  return note.find(": failure 53: ") != std::string_view::npos ||
         note.find(": failure 76: ") != std::string_view::npos;
}

std::string_view Environment(const char* name) {
  // A string_view must not be made from a null pointer, hence the test. The view points into the
  // environment itself and holds only while the variable is not changed.
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The text without colours: what a terminal that shows none, a file or a
// mail gets. A page break is the same line of "─" as with colours.
class PlainTextSink : public trelk::ViewSink {
 public:
  using Output = std::function<void(std::string_view)>;
  explicit PlainTextSink(Output out) : out_(std::move(out)) {}
  void Text(std::string_view utf8, trelk::CellColour) override { Add(utf8); }
  void LineEnd() override { Add("\n"); }
  void PageBreak() override {
    // The 79 glyphs go straight into the buffer; its size is checked once, by the Add that ends
    // the line.
    for (int i = 0; i < 79; ++i) buffer_ += trelk::Cp437Glyph(196);
    Add("\n");
  }
  // Text short of a block stays in the buffer until this is called, and no destructor does it:
  // whoever owns the sink must flush after the last file, as Main does.
  void Flush() {
    out_(buffer_);
    buffer_.clear();
  }

 private:
  void Add(std::string_view text) {
    buffer_ += text;
    // Tested after the text is added, so a block can be larger than kBlock: 65,530 bytes held and
    // a text of 10 go out together as 65,540.
    if (buffer_.size() >= kBlock) Flush();
  }
  static constexpr std::size_t kBlock = 64 * 1024;
  Output out_;
  std::string buffer_;
};

// A file named "-" is standard input; its includes resolve from the current
// directory like those of any other file.
constexpr std::string_view kStandardInput = "-";

// Standard input in blocks, as it comes.
std::size_t ReadStandardInput(char* buffer, std::size_t size) {
  // A short count is not yet an error. When reading fails after some bytes, those are returned
  // first; the stream's error flag stays set, and a later call that gets nothing throws. Nothing
  // read and no error is the end of the input, returned as 0.
  const std::size_t got = std::fread(buffer, 1, size, stdin);
  if (got == 0 && std::ferror(stdin)) {
    throw trelk::Failure(trelk::kDeviceIoError, "read", {}, "standard input");
  }
  return got;
}

int Main(int argc, char** argv, trelk::StreamErrors& errors) {
  // Each block is written with the same errors.out, which main passes on to FinishStandardStreams
  // once Main has returned.
  const auto write_out = [&errors](std::string_view block) {
    trelk::WriteStandardOutput(block, &errors.out);
  };
  using namespace trelk;
  const std::vector<std::string> args(argv + 1, argv + argc);
  DriveMap drives;
  bool html = false;
  ColourMode colour_mode = ColourMode::kAuto;
  std::optional<std::string> site_dir;
  std::optional<std::string> site_title;
  std::optional<std::string> site_user;
  std::optional<int> site_days;
  bool quiet = false;
  bool verbose = false;
  std::vector<std::string> files;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--" each argument is a file, so "-- --html" shows a file named "--html". A "-" there
    // is still standard input, since render compares only the name.
    if (options_done) {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // Acts as soon as it is reached: "--help --bogus" prints the help, while "--bogus --help" is a
    // usage error. The checks after the loop are not made.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsageText, stdout);
      return kOk;
    }
    if (arg == "--version" || arg == "-V") {
      std::fputs(VersionText("trelk-view").c_str(), stdout);
      return kOk;
    }
    if (arg == "--html") {
      html = true;
    } else if (arg == "--quiet" || arg == "-q") {
      quiet = true;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--days") {
      if (i + 1 >= args.size()) return Usage(arg + " needs a value");
      const std::string& value = args[++i];
      int days = 0;
      // Four digits at most, so that std::stoi cannot overflow, and it is called only when each
      // character is a digit, so it cannot throw either. "0014" is 14; "00014", "+7" and an empty
      // value are refused.
      bool digits = !value.empty() && value.size() <= 4;
      for (char c : value) {
        if (c < '0' || c > '9') digits = false;
      }
      if (digits) days = std::stoi(value);
      if (!digits || days < 1 || days > 3650) {
        return Usage("--days is a number of days from 1 to 3650, not '" + value + "'");
      }
      site_days = days;
    } else if (arg == "--site" || arg == "--title" || arg == "--user") {
      // The next argument is the value whatever it looks like: "--title --html" gives the title
      // "--html". When an option is repeated, the last value stands.
      if (i + 1 >= args.size()) return Usage(arg + " needs a value");
      (arg == "--site" ? site_dir : arg == "--title" ? site_title : site_user) = args[++i];
    } else if (arg == "--color" || arg.starts_with("--color=")) {
      // A bare "--color" does not take the next argument: in "--color never" the word is a FILE.
      // The 8 is the length of "--color=".
      const std::optional<ColourMode> mode =
          arg == "--color" ? ColourMode::kAlways : ParseColourMode(arg.substr(8));
      // Only the form with "=" can fail here, which matters for substr(8): on the bare "--color",
      // 7 characters long, it would throw.
      if (!mode) return Usage("--color is auto, always or never, not '" + arg.substr(8) + "'");
      colour_mode = *mode;
    } else if (arg == "--drive" || arg.starts_with("--drive=")) {
      // A "--drive" with nothing after it becomes an empty spec, left to AddDriveMapping to judge.
      std::string spec = arg == "--drive" ? (i + 1 < args.size() ? args[++i] : "") : arg.substr(8);
      if (const std::string error = AddDriveMapping(spec, drives); !error.empty()) {
        return Usage(error);
      }
    } else if (arg.starts_with("-") && arg != kStandardInput) {
      return Usage("unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  // Checked after the loop, so that the options may come in any order. An option that needs --site
  // is refused without it, not silently ignored.
  if (site_dir && (html || !files.empty())) return Usage("--site takes no FILE and no --html");
  if (site_title && !site_dir) return Usage("--title goes with --site");
  if (site_user && !site_dir) return Usage("--user goes with --site");
  if ((site_days || quiet || verbose) && !site_dir) {
    return Usage("--days, --quiet and --verbose go with --site");
  }
  if (quiet && verbose) return Usage("--quiet and --verbose do not go together");
  if (!site_dir && files.empty()) return Usage("no FILE given");

  if (site_dir) {
    // Started as root, the site is built as the user whose folder it goes
    // into (or --user), before anything of the board or the site is
    // opened: what that user can put in the board or beside the site (a
    // link to a file of root's, a folder swapped for a link) then reaches
    // no further than the user could reach alone.
    RunUser user;
    // A missing --user goes in as an empty name. This has to stay ahead of the disk and the
    // current directory below, which are then used as the user chosen here.
    if (const std::string problem =
            BecomeRunUser(*site_dir, site_user.value_or(""), &user, MissingFolder::kItsParent);
        !problem.empty()) {
      std::fprintf(stderr, "trelk-view: %s; the site was not built\n", problem.c_str());
      return kUnreadable;
    }
  }

  PosixDisk disk;
  std::string start;
  if (disk.CurrentDirectory(&start) != 0) {
    std::fputs("trelk-view: the current directory cannot be read\n", stderr);
    return kUnreadable;
  }
  const FileSystem fs(disk, drives, start);
  if (site_dir) {
    // The notes go to standard error in blocks as they come: a big board
    // may have thousands.
    std::string notes;
    const auto flush_notes = [&notes] {
      std::fputs(notes.c_str(), stderr);
      notes.clear();
    };
    // Without --verbose, the include lines that name no file are counted
    // (a big board has thousands, a long mail from cron each night); the
    // other notes are few and still shown. --quiet shows none.
    std::int64_t missing = 0;
    // The order of the tests matters: with --quiet nothing is counted, and with --verbose each
    // note is printed, so in both cases missing stays 0 and the closing count is not shown.
    const auto note = [&](const std::string& text) {
      if (quiet) return;
      if (!verbose && NamesNoFile(text)) {
        ++missing;
        return;
      }
      notes += "trelk-view: " + text + "\n";
      if (notes.size() >= 64 * 1024) flush_notes();
    };
    try {
      SiteOptions options{*site_dir, site_title, note};
      options.threads = DefaultSiteThreads();
      // Without --days the default of SiteOptions stands.
      if (site_days) options.days = *site_days;
      const SiteResult site = BuildSite(fs, options);
      // What is left of the notes goes out before the count and the totals. The handler below does
      // the same, so notes gathered before a failure are not lost.
      flush_notes();
      if (missing > 0) {
        // The two endings go opposite ways: 1 gives "line names", 3 gives "lines name".
        std::fprintf(stderr,
                     "trelk-view: %lld include line%s name%s files that do not exist; --verbose "
                     "lists them\n",
                     static_cast<long long>(missing), missing == 1 ? "" : "s",
                     missing == 1 ? "s" : "");
      }
      if (!quiet) {
        write_out("trelk-view: " + std::to_string(site.files) + " files as " +
                  std::to_string(site.pages) + " pages (" + std::to_string(site.html_files) +
                  " HTML files) in " + site.site_dir + "\n");
      }
      if (verbose) {
        write_out("trelk-view: " + std::to_string(site.directory_pages) + " directory pages of " +
                  std::to_string(site.listed_files) + " files, " + std::to_string(site.new_files) +
                  " of them new\n");
      }
    } catch (const Failure& failure) {
      flush_notes();
      std::fprintf(stderr, "trelk-view: the site was not built: %s\n", failure.what());
      return kUnreadable;
    }
    return kOk;
  }
  const IncludeResolver includes = StreamingFileSystemIncludes(fs);

  // Once set to kUnreadable it is not set back: a later file that is shown well does not hide an
  // earlier failure.
  int status = kOk;
  // Kept until the sink has been flushed, so that the notes follow the text and do not break into
  // it.
  std::vector<std::string> notes;
  // Shows one file on a sink that all files share. A Failure is reported and ends this file only;
  // the next is still shown. begin runs once the file's reader is made, so a file that fails
  // before that gets no heading, while one that fails during Render keeps its heading and what was
  // already shown.
  const auto render = [&](ViewSink& sink, const std::string& file, auto&& begin) {
    // Each file is shown as it is read: a file of any size needs a block.
    const bool from_stdin = file == kStandardInput;
    const auto failed = [&](const Failure& failure) {
      std::fprintf(stderr, "trelk-view: %s: %s\n", file.c_str(), failure.what());
      status = kUnreadable;
    };
    ReadBlock read = ReadStandardInput;
    try {
      if (!from_stdin) read = HostFileBlocks(disk, file);
    } catch (const Failure& failure) {
      failed(failure);
      return;
    }
    begin();
    BoardTextRenderer renderer(includes, sink);
    try {
      // Standard input has no path to give FileIdentity, so "-" serves as its identity.
      // FileIdentity is called inside the try, so its Failure too counts against this file alone.
      renderer.Render(file, from_stdin ? std::string(kStandardInput) : FileIdentity(disk, file),
                      read);
    } catch (const Failure& failure) {
      failed(failure);
    }
    // Outside the try, so the notes from before a failure are kept as well. They are copied
    // because the renderer lives for one file only.
    notes.insert(notes.end(), renderer.notes().begin(), renderer.notes().end());
  };

  if (html) {
    // Made before any file is read, so the title also names files that then cannot be shown.
    std::string title = "trelk-view:";
    for (const std::string& file : files) title += " " + HostNameOf(file);
    HtmlPageSink sink(write_out, title);
    for (const std::string& file : files) {
      render(sink, file, [&] { sink.BeginFile(HostNameOf(file)); });
    }
    // Reached even when files failed, since render catches their Failures: the page is still
    // finished.
    sink.Finish();
  } else if (UseColours(
                 colour_mode, IsTerminal(1),
                 {Environment("NO_COLOR"), Environment("CLICOLOR_FORCE"), Environment("TERM")})) {
    AnsiSink sink(write_out);
    // No heading is written between files here or in plain text, so begin does nothing.
    for (const std::string& file : files) render(sink, file, [] {});
    sink.Flush();
  } else {
    PlainTextSink sink(write_out);
    for (const std::string& file : files) render(sink, file, [] {});
    sink.Flush();
  }
  for (const std::string& note : notes) std::fprintf(stderr, "trelk-view: %s\n", note.c_str());
  return status;
}
}  // namespace

int main(int argc, char** argv) {
  // Comes before anything is opened: POSIX gives a new file the lowest free descriptor, so with
  // standard output closed a file could get number 1 and receive the program's output.
  trelk::OpenClosedStandardStreams();
  // With SIGPIPE ignored, writing to a pipe whose reader has gone returns an error and does not
  // end the process.
  trelk::IgnoreBrokenPipes();
  trelk::StreamErrors errors;
  const int status = Main(argc, argv, errors);
  // Each return of Main passes through here, those of --help and usage errors too, so output
  // errors can still affect the final status.
  return trelk::FinishStandardStreams("trelk-view", status, kUnreadable, errors);
}
