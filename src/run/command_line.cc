/*
 * Turns the argument list into a CommandLine, and a command-line tail into the file names it
 * selects. ParseCommandLine goes through the arguments once, left to right, and returns at the
 * first mistake with its text in error, so the other fields are complete only when error is empty.
 * Rules between options are tested after the loop, which makes them independent of the order
 * typed. DeriveFileNames works on a tail such as the one joined here from the words that are not
 * options.
 */
#include "run/command_line.h"

#include <charconv>

#include "base/names.h"
#include "base/text_rules.h"
#include "conference/new_files_sink.h"

namespace trelk {

namespace {

// The value of an option given as "--name VALUE" or "--name=VALUE"; false
// (with line.error set) when it is missing.
bool OptionValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                 std::string_view example, CommandLine& line, std::string* value) {
  const std::string& arg = args[i];
  // The caller has matched either the bare name or the name with "=", so a longer argument has its
  // value one past the "=": "--drive=C:=/srv" is cut at 8 and gives "C:=/srv". "--user=" gives an
  // empty value and still returns true; refusing that is left to the caller.
  if (arg.size() > name.size()) {
    *value = arg.substr(name.size() + 1);
    return true;
  }
  // The next argument is taken as the value whatever it looks like, so "--user --quiet" names a
  // user "--quiet". Advancing i, which is the caller's loop index, keeps the value from being read
  // again as an option or word.
  if (i + 1 >= args.size()) {
    line.error = std::string(name) + " needs " + std::string(example);
    return false;
  }
  *value = args[++i];
  return true;
}

// A whole number of days from 1 to 3650, digits only; 0 when it is not.
int ParseDays(std::string_view text) {
  int days = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, days);
  // from_chars stops at the first character that is no digit, so "12x" fails on at != end, and a
  // number too large for int fails on ec. A minus sign does parse; "-5" is then turned into 0 by
  // the range test below.
  if (text.empty() || text[0] == '+' || ec != std::errc() || at != end) return 0;
  return days >= kMinNewFilesDays && days <= kMaxNewFilesDays ? days : 0;
}

}  // namespace

std::string AddDriveMapping(std::string_view spec, DriveMap& drives) {
  // Tested before Set is called, so the first mapping stays as it was. It also comes before the
  // test of the form: a bare "C:" is called mapped twice when C is already mapped, and malformed
  // otherwise.
  if (spec.size() >= 2 && spec[1] == ':' && drives.Find(spec[0]) != nullptr) {
    return "drive " + UpperAscii(spec.substr(0, 1)) + ": is mapped twice";
  }
  // Four characters are the least that leave a directory after "X:=": "C:=" is refused, "C:=/"
  // passes. Set runs only once the form is right, and its refusal gives the same message.
  if (spec.size() < 4 || spec[1] != ':' || spec[2] != '=' ||
      !drives.Set(spec[0], std::string(spec.substr(3)))) {
    return "malformed drive mapping '" + std::string(spec) + "' (expected X:=DIR, X a letter)";
  }
  return {};
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  std::vector<std::string> words;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Words and options may be mixed in any order until "--", after which everything is a word. An
    // empty argument and a lone "-" count as words too; testing for empty first keeps arg[0]
    // meaningful.
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "-h") {
      // Parsing goes on after this flag, so a mistake further along the line still sets error.
      line.help = true;
    } else if (arg == "--version" || arg == "-V") {
      line.version = true;
    } else if (arg == "--quiet" || arg == "-q") {
      line.quiet = true;
    } else if (arg == "--check") {
      line.check = true;
    } else if (arg == "--dry-run" || arg == "-n") {
      line.dry_run = true;
    } else if (arg == "--audit") {
      line.audit = true;
    } else if (arg == "--files-in" || arg.starts_with("--files-in=")) {
      if (!OptionValue(args, i, "--files-in", "a file of LISTING = FOLDER lines", line,
                       &line.files_in)) {
        return line;
      }
      // Refusing an empty value here lets the test after the loop take a non-empty files_in as
      // proof that the option was given.
      if (line.files_in.empty()) {
        line.error = "--files-in needs a file of LISTING = FOLDER lines";
        return line;
      }
    } else if (arg == "--stats") {
      line.stats = true;
    } else if (arg == "--ascii-boxes") {
      line.ascii_boxes = true;
    } else if (arg == "--summary" || arg.starts_with("--summary=")) {
      if (arg == "--summary") {
        if (i + 1 >= args.size()) {
          line.error = "--summary needs the file to write the run's summary to";
          return line;
        }
        line.summary = args[++i];
      } else {
        // 10 is the length of "--summary=", and the 8 and 12 below are those of "--board=" and
        // "--new-files="; each must change with its option's name.
        line.summary = arg.substr(10);
      }
      if (line.summary.empty()) {
        line.error = "--summary needs the file to write the run's summary to";
        return line;
      }
    } else if (arg == "--board" || arg.starts_with("--board=")) {
      if (arg == "--board") {
        if (i + 1 >= args.size()) {
          line.error = "--board needs the board's main directory";
          return line;
        }
        line.board = args[++i];
      } else {
        line.board = arg.substr(8);
      }
      if (line.board.empty()) {
        line.error = "--board needs the board's main directory";
        return line;
      }
    } else if (arg == "--new-files" || arg.starts_with("--new-files=")) {
      std::string days;
      if (arg == "--new-files") {
        // With no argument left, days stays empty, ParseDays returns 0 and the message below
        // covers the missing value as well as a bad one.
        if (i + 1 < args.size()) days = args[++i];
      } else {
        days = arg.substr(12);
      }
      line.new_files_days = ParseDays(days);
      if (line.new_files_days == 0) {
        line.error = "--new-files needs a number of days from 1 to 3650";
        return line;
      }
    } else if (arg == "--drive" || arg.starts_with("--drive=")) {
      std::string spec;
      if (!OptionValue(args, i, "--drive", "a mapping such as C:=/srv/bbs", line, &spec)) {
        return line;
      }
      // Mappings gather in line.drives across repeated --drive options, which is how a second one
      // for the same letter is noticed.
      if (std::string error = AddDriveMapping(spec, line.drives); !error.empty()) {
        line.error = std::move(error);
        return line;
      }
    } else if (arg == "--user" || arg.starts_with("--user=")) {
      if (!OptionValue(args, i, "--user", "a user name", line, &line.user)) return line;
      if (line.user.empty()) {
        line.error = "--user needs a user name";
        return line;
      }
    } else {
      line.error = "unknown option '" + arg + "'";
      return line;
    }
  }
  if (!line.files_in.empty() && !line.audit) {
    line.error = "--files-in goes with --audit";
    return line;
  }
  // Each flag counts as 0 or 1, so --check with --audit makes 2 and is refused, while repeating
  // one flag still counts once.
  if (static_cast<int>(line.audit) + static_cast<int>(line.check) + static_cast<int>(line.dry_run) >
      1) {
    line.error = "--check, --dry-run and --audit are separate questions: ask one at a time";
    return line;
  }
  // The tail is built only for a line without errors. The words "west" and "coast" become "west
  // coast"; an empty word adds just its blank.
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line.tail += ' ';
    line.tail += words[i];
  }
  return line;
}

RunFileNames DeriveFileNames(std::string_view tail) {
  RunFileNames names;
  // For the tail "  west " this gives "WEST " and then the suffix "WEST". A tail of blanks alone
  // is already empty after TrimLeft, so it selects the default names just as no words do.
  const std::string upper = UpperAscii(TrimLeft(tail));
  names.command_suffix = std::string(TrimRight(upper));
  if (upper.empty()) {
    names.config_file_name = names::kConfigFile;
    names.selection_file_name = names::kSelectionFile;
  } else {
    names.config_file_name = names::ConfigFileFor(names.command_suffix);
    names.selection_file_name = names::SelectionFileFor(names.command_suffix);
  }
  return names;
}

// This is fixed text, not built from the parser's branches: an option added to ParseCommandLine,
// or a changed limit on days, has to be entered here by hand. The literals join into one string,
// so each line needs its own \n.
std::string UsageText() {
  return "Usage: trelk [--board DIR] [--drive X:=DIR]... [--user NAME] [--new-files DAYS]\n"
         "             [--quiet] [--check] [-n|--dry-run] [--audit [--files-in FILE]]\n"
         "             [--summary FILE] [--stats] [--ascii-boxes] [WORD...]\n"
         "\n"
         "Run from the board's main directory. Counts every selected conference's\n"
         "listings, writes the directory header files, puts the include line at the\n"
         "top of each listing (keeping a .BAK copy), builds ALLFILES.TXT and the\n"
         "conference listings, and writes the bulletin and directory lists.\n"
         "\n"
         "  --board DIR     the board's main directory (default: the current one)\n"
         "  --drive X:=DIR  DOS drive X: is the host directory DIR (one per drive)\n"
         "  --new-files DAYS  also write NEWFILES.TXT: the files of the last DAYS days\n"
         "                  (1 to 3650)\n"
         "  -q, --quiet     print nothing when the run succeeds (for cron)\n"
         "  --user NAME     started as root, work as NAME (default: the owner of the\n"
         "                  main directory; 'root' stays root)\n"
         "  --check         touch nothing; report every path that does not resolve\n"
         "  -n, --dry-run   touch nothing; do the run on a scratch copy and list each\n"
         "                  board file it would change\n"
         "  --audit         touch nothing; compare every listing with the files in its\n"
         "                  folder (exit 1 when anything differs)\n"
         "  --files-in FILE with --audit: lines LISTING = FOLDER[;FOLDER] naming where\n"
         "                  a listing's files are kept\n"
         "  --summary FILE  write the run's record as JSON to FILE (also when it stops)\n"
         "  --stats         a line of figures after the closing line\n"
         "  --ascii-boxes   frame the generated boxes with + - | = instead of code\n"
         "                  page 437 box characters\n"
         "  -h, --help      this text\n"
         "  -V, --version   the version and licence\n"
         "  WORD...         a configuration suffix: 'trelk west' uses TRELKWEST.CNF\n"
         "                  and CONFWEST.TKL\n"
         "\n"
         "Exit status: 0 after a complete run, 1 after the abort report, 2 for a\n"
         "usage error or a board directory that cannot be entered, 3 when another\n"
         "run holds the board's lock, 4 when the run completed but its closing line\n"
         "could not be written. With --check: 0 when every path resolves, 1 when it\n"
         "finds problems. See trelk(1).\n";
}

}  // namespace trelk
