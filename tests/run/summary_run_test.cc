// The run's record: --summary's JSON file on whole runs (the sample board
// against its Bulletin, a run that stops, board text in code page 437) and
// --stats' line; and that neither changes anything else the run writes.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "run/command_line.h"
#include "support/board.h"
#include "support/board_run.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using Json = nlohmann::json;
using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::DirValues;
using test_support::ListingLine;
using test_support::TempDir;
using Tree = std::map<std::string, std::string>;

const std::string kClosing = " Thank you for using TRELK v:3.55 ";

void CopySampleBoard(const TempDir& dir) {
  std::filesystem::copy(std::string(TRELK_SOURCE_DIR) + "/examples/board", dir.path(),
                        std::filesystem::copy_options::recursive);
}

Tree SnapshotTree(const std::string& root) {
  namespace fs = std::filesystem;
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    tree[fs::relative(entry.path(), root).generic_string()] =
        test_support::ReadHostFile(entry.path().string());
  }
  return tree;
}

// python3's own parser accepts the file (where python3 is installed).
void ExpectJsonToolAccepts(const std::string& path) {
  const auto result = test_support::RunProgram(
      "/bin/sh", {"-c", "exec python3 -m json.tool \"$0\" >/dev/null", path}, "/");
  if (result.exit_status == 127) {
    std::cerr << "python3 is missing: json.tool not tried on " << path << "\n";
    return;
  }
  EXPECT_EQ(result.exit_status, 0) << path << ": " << result.err;
}

Json ReadSummary(const std::string& path) {
  const std::string text = test_support::ReadHostFile(path);
  EXPECT_FALSE(text.empty()) << path << " was not written";
  ExpectJsonToolAccepts(path);
  return Json::parse(text);
}

// The board of drive C: in dir, run in its BBS folder, in this process
// with the fixed clock.
struct InProcessRun {
  test_support::BoardRun run;
  std::string notice;
};
void RunIn(const TempDir& dir, InProcessRun& result, const std::string& summary_path = "",
           bool stats = false) {
  test_support::BoardDisk disk(dir.Path("BBS"));
  FixedClock clock(test_support::TestMoment());
  DriveMap drives;
  drives.Set('C', dir.path());
  RunOptions options(drives, "");
  options.summary_path = summary_path;
  options.stats = stats;
  result.run.status = RunBoard(options, disk, clock, result.run.output, &result.notice);
}

// A small board on drive C:: conference 1 (named name) lists two
// directories, the second missing; conference 2 writes its DirectoryListFile
// to second_out.
void WriteSmallBoard(const TempDir& dir, const std::string& name, const std::string& second_out,
                     const std::string& listing = "C:\\FILES\\DIR1.TXT",
                     const std::string& description = "First directory") {
  ConfigValues config;
  config.make_bulletin = 'Y';
  config.make_dir_list = 'Y';
  config.make_all_files = 'Y';
  dir.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("BBS/CNAMES.TKL", test_support::ConferenceRecordBytes(ConferenceValues{
                                  name, "", "", "C:\\BBS\\DIRS1.TXT", "C:\\BBS\\DIRS1.LST"}) +
                                  test_support::ConferenceRecordBytes(ConferenceValues{
                                      "Second", "", "", second_out, "C:\\BBS\\DIRS2.LST"}));
  dir.Write("BBS/CONF.TKL", "XX");
  dir.Write("BBS/DIRS1.LST",
            test_support::DirListFileBytes(
                {DirValues{listing, description}, DirValues{"C:\\FILES\\GONE.TXT", "Not there"}}));
  dir.Write("BBS/DIRS2.LST", "");
  std::string host_listing = listing.substr(3);
  std::replace(host_listing.begin(), host_listing.end(), '\\', '/');
  dir.Write(host_listing, CrLf({"   Files", ListingLine("ONE.ZIP", "1000", "03-01-94", "One"),
                                ListingLine("TWO.ZIP", "2000", "DELETED", "Two"),
                                ListingLine("SIX.ZIP", "6000", "03-02-94", "Six")}));
}

// Everything else the run writes (every file of the board, the closing line
// or the abort report) is the same with --summary and --stats as without.
TEST(SummaryRun, EveryOtherOutputIsTheSame) {
  const struct {
    const char* label;
    bool sample;
    const char* second_out;
  } boards[] = {
      {"sample board", true, ""},
      {"board that stops", false, "C:\\NOWHERE\\DIRS2.TXT"},
      {"small board", false, "C:\\BBS\\DIRS2.TXT"},
  };
  for (const auto& board : boards) {
    SCOPED_TRACE(board.label);
    TempDir plain, recorded, elsewhere;
    for (const TempDir* dir : {&plain, &recorded}) {
      if (board.sample) {
        CopySampleBoard(*dir);
      } else {
        WriteSmallBoard(*dir, "Main Board", board.second_out);
      }
    }
    InProcessRun without, with;
    RunIn(plain, without);
    RunIn(recorded, with, elsewhere.Path("run.json"), true);
    EXPECT_EQ(with.run.status, without.run.status);
    EXPECT_EQ(SnapshotTree(recorded.path()), SnapshotTree(plain.path()));
    EXPECT_TRUE(elsewhere.Exists("run.json"));
    std::vector<std::string> lines = with.run.output.final_lines;
    if (without.run.status == 0) {
      ASSERT_EQ(lines.size(), 2u);
      lines.pop_back();  // the figures
    }
    // The abort report names the board's folder.
    for (std::string& line : lines) {
      if (const std::size_t at = line.find(recorded.path()); at != std::string::npos) {
        line.replace(at, recorded.path().size(), plain.path());
      }
    }
    EXPECT_EQ(lines, without.run.output.final_lines);
    EXPECT_EQ(with.notice, "");
  }
}

// The Bulletin's lines of one conference: each directory's number,
// description, online files and bytes, then its totals.
struct BulletinConference {
  std::vector<std::tuple<std::string, long, long>> directories;  // description, files, bytes
  long total_files = -1, total_kilobytes = -1;
};
long Number(std::string text) {
  std::erase(text, ',');
  return std::stol(text);
}
std::vector<BulletinConference> ReadBulletin(const std::string& text) {
  static const std::regex directory(R"(^@X..\s*\d+\) (.{34})@X..\s+(\d[\d,]*)\s+(\d[\d,]*) \r$)");
  static const std::regex totals(R"(^@X..  Total Files and Bytes\s+@X..\s+(\d+)\s+([\d,]+) K\r$)");
  std::vector<BulletinConference> conferences;
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (line.find(" Conference") != std::string::npos && line.find("@X") == std::string::npos) {
      conferences.emplace_back();
    } else if (std::regex_match(line, m, directory) && !conferences.empty()) {
      std::string description = m[1];
      description.erase(description.find_last_not_of(' ') + 1);
      conferences.back().directories.emplace_back(description, Number(m[2]), Number(m[3]));
    } else if (std::regex_match(line, m, totals) && !conferences.empty()) {
      conferences.back().total_files = Number(m[1]);
      conferences.back().total_kilobytes = Number(m[2]);
    }
  }
  return conferences;
}

// The built program on the sample board, started elsewhere with --board: a
// relative --summary path is where trelk was started. The summary's figures
// are the Bulletin's, its outputs the files there with their sizes.
TEST(SummaryRun, SampleBoardAgainstItsBulletin) {
  TempDir dir, caller;
  CopySampleBoard(dir);
  const auto result = test_support::RunProgram(
      test_support::BuiltProgram("trelk"),
      {"--board", dir.Path("BBS"), "--drive", "C:=" + dir.path(), "--summary", "run.json"},
      caller.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kClosing + "\n");
  const Json summary = ReadSummary(caller.Path("run.json"));

  EXPECT_EQ(summary["version"], "3.55");
  EXPECT_EQ(summary["exit_status"], 0);
  EXPECT_TRUE(summary["failure"].is_null());
  EXPECT_EQ(summary["configuration"], "TRELK.CNF");
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  EXPECT_TRUE(std::regex_match(summary["started"].get<std::string>(), iso)) << summary["started"];
  EXPECT_LE(summary["started"].get<std::string>(), summary["finished"].get<std::string>());
  EXPECT_GE(summary["seconds"].get<double>(), 0.0);
  for (const char* option : {"MakeBulletin", "MakeDirList", "TitleInclude", "RecentUploads",
                             "PrivateUploads", "MakeAllFiles", "KeepBackups"}) {
    EXPECT_EQ(summary["options"][option], true) << option;
  }

  const std::vector<BulletinConference> bulletin = ReadBulletin(dir.Read("BBS/BULLETIN.TXT"));
  const Json& conferences = summary["conferences"];
  ASSERT_EQ(bulletin.size(), 2u);
  ASSERT_EQ(conferences.size(), 2u);
  EXPECT_EQ(conferences[0]["name"], "MAIN BOARD");
  EXPECT_EQ(conferences[1]["flag"], "Y");
  long files = 0, kilobytes = 0;
  for (std::size_t c = 0; c < bulletin.size(); ++c) {
    SCOPED_TRACE(c);
    // The Bulletin has a line for every listed directory found and for the
    // recent uploads.
    std::vector<std::tuple<std::string, long, long>> lines;
    for (const Json& d : conferences[c]["directories"]) {
      const std::string state = d["state"];
      if (d["number"] == 1001 || state == "missing" || state == "empty") continue;
      lines.emplace_back(d["description"].get<std::string>(), d["online"]["files"].get<long>(),
                         d["online"]["bytes"].get<long>());
    }
    EXPECT_EQ(lines, bulletin[c].directories);
    EXPECT_EQ(conferences[c]["totals"]["online"]["files"], bulletin[c].total_files);
    EXPECT_EQ(conferences[c]["totals"]["online"]["kilobytes"], bulletin[c].total_kilobytes);
    files += bulletin[c].total_files;
    kilobytes += bulletin[c].total_kilobytes;
  }
  EXPECT_EQ(summary["totals"]["online"]["files"], files);
  EXPECT_EQ(summary["totals"]["online"]["kilobytes"], kilobytes);

  // What the directories say: the shared utilities listing is counted again
  // by the second conference, not rewritten; the empty private uploads.
  const Json& utilities = conferences[1]["directories"][1];
  EXPECT_EQ(utilities["state"], "already_handled");
  EXPECT_EQ(utilities["rewritten"], false);
  EXPECT_TRUE(utilities["first_page"].is_null());
  const Json& games = conferences[0]["directories"][0];
  EXPECT_EQ(games["state"], "counted");
  EXPECT_EQ(games["rewritten"], true);
  EXPECT_EQ(games["listing"], "C:\\FILES\\GAMES\\FILES.LST");
  EXPECT_EQ(games["listing_host"], dir.Path("FILES/GAMES/FILES.LST"));
  EXPECT_EQ(games["header"], "C:\\FILES\\GAMES\\TRELK\\FILES.LST.TKL");
  EXPECT_EQ(games["backup"], "C:\\FILES\\GAMES\\FILES.LST.BAK");
  EXPECT_EQ(games["first_page"], 1);
  EXPECT_EQ(conferences[1]["directories"][3]["number"], 1001);
  EXPECT_EQ(conferences[1]["directories"][3]["state"], "empty");
  // The lines copied are the listing's from its first file line on: the
  // rewritten listing holds them and its include line.
  long rewritten_lines = 0;
  for (char ch : dir.Read("FILES/GAMES/FILES.LST")) rewritten_lines += ch == '\n';
  EXPECT_EQ(games["lines_copied"], rewritten_lines - 1);

  // Every output is there with its size; the joined parts are not.
  std::set<std::string> hosts;
  for (const Json& output : summary["outputs"]) {
    const std::string host = output["host_path"].get<std::string>();
    EXPECT_TRUE(hosts.insert(host).second) << host << " twice";
    EXPECT_EQ(output["size"], test_support::ReadHostFile(host).size()) << host;
  }
  for (const char* written :
       {"BBS/BULLETIN.TXT", "BBS/ALLFILES.TXT", "BBS/SUPPORT.TXT", "BBS/MAINDIRS.TXT",
        "FILES/GAMES/FILES.LST", "FILES/GAMES/FILES.LST.BAK", "FILES/GAMES/TRELK/FILES.LST.TKL",
        "FILES/UPLOADS/MAIN.UPL.TKL"}) {
    EXPECT_EQ(hosts.count(dir.Path(written)), 1u) << written;
  }
  EXPECT_EQ(hosts.count(dir.Path("BBS/ALLFILES")), 0u);
  EXPECT_EQ(hosts.count(dir.Path("BBS/TEMP.NDX")), 0u);
  EXPECT_EQ(hosts.count(dir.Path("BBS/SUPPORT.NDX")), 0u);
}

// A run that stops through the abort report: the summary has the failure as
// the report gives it and what was done until then. Without a configuration
// the code is 0 and the options are unknown.
TEST(SummaryRun, ARunThatStops) {
  TempDir dir, caller;
  WriteSmallBoard(dir, "Main Board", "C:\\NOWHERE\\DIRS2.TXT");
  const std::vector<std::string> args = {"--drive", "C:=" + dir.path(), "--summary",
                                         caller.Path("run.json")};
  const auto result =
      test_support::RunProgram(test_support::BuiltProgram("trelk"), args, dir.Path("BBS"));
  ASSERT_EQ(result.exit_status, 1) << result.err;
  EXPECT_NE(result.err.find("Error  76  occured"), std::string::npos) << result.err;
  const Json summary = ReadSummary(caller.Path("run.json"));
  EXPECT_EQ(summary["exit_status"], 1);
  EXPECT_EQ(summary["failure"]["code"], 76);
  EXPECT_EQ(summary["failure"]["dos_path"], "C:\\NOWHERE\\DIRS2.TXT");
  EXPECT_EQ(summary["failure"]["host_path"], dir.Path("NOWHERE/DIRS2.TXT"));
  // The report's line 8 says the same.
  const std::string message = summary["failure"]["message"];
  EXPECT_FALSE(message.empty());
  EXPECT_NE(result.err.find("I had also opened this file :C:\\NOWHERE\\DIRS2.TXT         (" +
                            dir.Path("NOWHERE/DIRS2.TXT") + ") - " + message + "\n"),
            std::string::npos)
      << result.err << message;
  // The first conference was done; the second stopped before it began.
  ASSERT_EQ(summary["conferences"].size(), 1u);
  const Json& done = summary["conferences"][0]["directories"];
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0]["state"], "counted");
  EXPECT_EQ(done[0]["online"], (Json{{"files", 2}, {"bytes", 7000}}));
  EXPECT_EQ(done[0]["deleted"], (Json{{"files", 1}, {"bytes", 2000}}));
  EXPECT_EQ(done[1]["state"], "missing");
  EXPECT_EQ(done[1]["listing_host"], dir.Path("FILES/GONE.TXT"));
  // Nothing was joined; the master listing's parts went with the run.
  std::set<std::string> hosts;
  for (const Json& output : summary["outputs"])
    hosts.insert(output["host_path"].get<std::string>());
  EXPECT_EQ(hosts.count(dir.Path("BBS/ALLFILES")), 0u);
  EXPECT_FALSE(dir.Exists("BBS/ALLFILES"));
  EXPECT_EQ(hosts.count(dir.Path("BBS/ALLFILES.TXT")), 0u);
  EXPECT_EQ(hosts.count(dir.Path("FILES/DIR1.TXT")), 1u);

  TempDir empty;
  empty.MakeDir("BBS");
  const auto missing =
      test_support::RunProgram(test_support::BuiltProgram("trelk"), args, empty.Path("BBS"));
  EXPECT_EQ(missing.exit_status, 1);
  const Json no_config = ReadSummary(caller.Path("run.json"));
  EXPECT_EQ(no_config["failure"], (Json{{"code", 0},
                                        {"message", "No such file or directory"},
                                        {"dos_path", "TRELK.CNF"},
                                        {"host_path", empty.Path("BBS/TRELK.CNF")}}));
  EXPECT_TRUE(no_config["options"].is_null());
  EXPECT_EQ(no_config["conferences"], Json::array());
  EXPECT_EQ(no_config["outputs"], Json::array());
}

// A conference name with code page 437 letters, quotes and a backslash, a
// description with a box character, and a listing whose host name has a
// byte that is not UTF-8.
TEST(SummaryRun, CodePage437TextAndQuotes) {
  TempDir dir, caller;
  WriteSmallBoard(dir, "Caf\x82 \"Q\" \\", "C:\\BBS\\DIRS2.TXT", "C:\\FILES\\M\x8E.TXT",
                  "\"Best\" of \xCD\xCD 'em");
  InProcessRun run;
  RunIn(dir, run, caller.Path("run.json"));
  ASSERT_EQ(run.run.status, 0) << run.run.report_line(7) << run.run.report_line(9);
  const Json summary = ReadSummary(caller.Path("run.json"));
  const Json& conference = summary["conferences"][0];
  EXPECT_EQ(conference["name"], "Café \"Q\" \\");
  const Json& d = conference["directories"][0];
  EXPECT_EQ(d["description"], "\"Best\" of ══ 'em");
  EXPECT_EQ(d["listing"], "C:\\FILES\\MÄ.TXT");
  EXPECT_EQ(d["listing_host"], dir.path() + "/FILES/MÄ.TXT");
  EXPECT_EQ(d["rewritten"], true);
  EXPECT_EQ(summary["started"], "1994-03-07T21:05:09+00:00");
}

// --stats: one line of figures after the closing line, which stays as it
// is; --quiet still prints nothing.
TEST(SummaryRun, StatsLineAfterTheClosingLine) {
  TempDir dir;
  CopySampleBoard(dir);
  const std::vector<std::string> args = {"--drive", "C:=" + dir.path(), "--stats"};
  const auto result =
      test_support::RunProgram(test_support::BuiltProgram("trelk"), args, dir.Path("BBS"));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::regex expected(
      " Thank you for using TRELK v:3\\.55 \n"
      "2 confs, 7 dirs, 20 files, 7.10M bytes, 7 rewritten, \\d+\\.\\d\\d s\n");
  EXPECT_TRUE(std::regex_match(result.out, expected)) << result.out;
  EXPECT_EQ(result.err, "");

  std::vector<std::string> quiet = args;
  quiet.push_back("--quiet");
  const auto silent =
      test_support::RunProgram(test_support::BuiltProgram("trelk"), quiet, dir.Path("BBS"));
  EXPECT_EQ(silent.exit_status, 0);
  EXPECT_EQ(silent.out, "");
  // The second run found every listing with its include line.
  const auto again =
      test_support::RunProgram(test_support::BuiltProgram("trelk"), args, dir.Path("BBS"));
  EXPECT_NE(again.out.find(", 0 rewritten, "), std::string::npos) << again.out;
}

// --summary -: the record alone on stdout, whole and parseable; the closing
// line and the figures go to stderr; a run that stops still gives its record.
TEST(SummaryRun, DashWritesTheRecordAloneToStandardOutput) {
  TempDir dir;
  CopySampleBoard(dir);
  const std::vector<std::string> args = {"--drive", "C:=" + dir.path(), "--summary", "-",
                                         "--stats"};
  const auto result =
      test_support::RunProgram(test_support::BuiltProgram("trelk"), args, dir.Path("BBS"));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const Json summary = Json::parse(result.out);
  EXPECT_EQ(summary["schema"], 1);
  EXPECT_EQ(summary["exit_status"], 0);
  EXPECT_EQ(summary["conferences"].size(), 2u);
  EXPECT_FALSE(summary.contains("new_files"));
  const std::regex closing(
      " Thank you for using TRELK v:3\\.55 \n"
      "2 confs, 7 dirs, 20 files, 7.10M bytes, 7 rewritten, \\d+\\.\\d\\d s\n");
  EXPECT_TRUE(std::regex_match(result.err, closing)) << result.err;
  EXPECT_FALSE(dir.Exists("BBS/-"));

  // With --new-files the record has the list's totals; --quiet leaves stderr empty.
  const std::vector<std::string> listed = {
      "--drive", "C:=" + dir.path(), "--summary=-", "--new-files", "3650", "--quiet"};
  const auto with_list =
      test_support::RunProgram(test_support::BuiltProgram("trelk"), listed, dir.Path("BBS"));
  ASSERT_EQ(with_list.exit_status, 0) << with_list.err;
  EXPECT_EQ(with_list.err, "");
  const Json new_files = Json::parse(with_list.out).at("new_files");
  EXPECT_EQ(new_files["days"], 3650);
  // The sample's files are older than ten years: the list is empty.
  EXPECT_EQ(new_files["files"], 0);
  EXPECT_EQ(new_files["bytes"], 0);
  EXPECT_NE(dir.Read("BBS/NEWFILES.TXT").find("0 new files, 0 bytes"), std::string::npos);

  // A run that stops: the record on stdout says so, the report is on stderr.
  const auto stopped = test_support::RunProgram(test_support::BuiltProgram("trelk"),
                                                {"--summary", "-", "west"}, dir.Path("BBS"));
  EXPECT_EQ(stopped.exit_status, 1);
  const Json failed = Json::parse(stopped.out);
  EXPECT_EQ(failed["exit_status"], 1);
  EXPECT_EQ(failed["failure"]["code"], 0);
  EXPECT_NE(stopped.err.find("Error  0  occured"), std::string::npos) << stopped.err;
}

// --summary - with the runs that touch nothing: the record alone on stdout,
// what they list on stderr.
TEST(SummaryRun, DashWithTheDryRunAndTheAudit) {
  const struct {
    std::string option;
    std::string key;      // a key of the record
    std::string listing;  // the start of what is listed
  } cases[] = {
      {"--dry-run", "changes", "create   C:\\FILES\\GAMES\\TRELK\\FILES.LST.TKL"},
      {"--audit", "audit", "conference 1 (MAIN BOARD)"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    CopySampleBoard(dir);
    const auto result = test_support::RunProgram(
        test_support::BuiltProgram("trelk"),
        {"--drive", "C:=" + dir.path(), c.option, "--summary", "-"}, dir.Path("BBS"));
    EXPECT_EQ(result.err.rfind(c.listing, 0), 0u) << c.option << ": " << result.err;
    const Json record = Json::parse(result.out);
    EXPECT_TRUE(record.contains(c.key)) << c.option << ": " << result.out;
    EXPECT_FALSE(dir.Exists("BBS/-"));
    EXPECT_FALSE(dir.Exists("BBS/BULLETIN.TXT")) << c.option;
  }
}

// A summary that cannot be put in place is known before the run: a usage
// error, one line on stderr, and the board and the folder untouched.
TEST(SummaryRun, ASummaryThatCannotBeWritten) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* name;
    std::string path;  // under the caller's folder
    std::function<void(const TempDir&)> prepare;
    const char* reason;
  } cases[] = {
      {"a missing folder", "missing/run.json", [](const TempDir&) {}, "No such file"},
      {"a folder that cannot be written", "closed/run.json",
       [](const TempDir& caller) {
         caller.MakeDir("closed");
         ::chmod(caller.Path("closed").c_str(), 0555);
       },
       "Permission denied"},
      {"a directory at the name", "run.json",
       [](const TempDir& caller) { caller.MakeDir("run.json"); }, "directory"},
  };
  for (const auto& c : cases) {
    if (root && std::string(c.reason) == "Permission denied") continue;  // root writes anyway
    TempDir dir, caller;
    CopySampleBoard(dir);
    c.prepare(caller);
    const Tree board = SnapshotTree(dir.path());
    const std::string path = caller.Path(c.path);
    const auto result = test_support::RunProgram(test_support::BuiltProgram("trelk"),
                                                 {"--drive", "C:=" + dir.path(), "--summary", path},
                                                 dir.Path("BBS"));
    EXPECT_EQ(result.exit_status, kExitUsage) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err.rfind("trelk: the summary " + path + " cannot be written: ", 0), 0u)
        << c.name << ": " << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.name << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name;
    EXPECT_EQ(SnapshotTree(dir.path()), board) << c.name;
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(caller.path())) {
      EXPECT_TRUE(entry.is_directory()) << c.name << ": " << entry.path();
      ++entries;
    }
    EXPECT_LE(entries, 1u) << c.name;
    ::chmod(caller.Path("closed").c_str(), 0755);
  }
}

// Whatever stands at the summary's name, a link or a FIFO, is replaced by
// the summary itself: nothing is written through it, nothing waits on it.
TEST(SummaryRun, ALinkOrFifoAtTheNameIsReplaced) {
  const struct {
    const char* name;
    std::function<void(const TempDir& caller, const std::string& path)> plant;
  } cases[] = {
      {"a link to a file",
       [](const TempDir& caller, const std::string& path) {
         caller.Write("victim", "keep me\n");
         ASSERT_EQ(::symlink(caller.Path("victim").c_str(), path.c_str()), 0);
       }},
      {"a dangling link",
       [](const TempDir& caller, const std::string& path) {
         ASSERT_EQ(::symlink(caller.Path("nowhere").c_str(), path.c_str()), 0);
       }},
      {"a FIFO",
       [](const TempDir&, const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    TempDir dir, caller;
    CopySampleBoard(dir);
    const std::string path = caller.Path("run.json");
    c.plant(caller, path);
    const auto result = test_support::RunProgram(test_support::BuiltProgram("trelk"),
                                                 {"--drive", "C:=" + dir.path(), "--summary", path},
                                                 dir.Path("BBS"));
    ASSERT_EQ(result.exit_status, 0) << c.name << ": " << result.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path))) << c.name;
    EXPECT_EQ(ReadSummary(path)["exit_status"], 0) << c.name;
    if (caller.Exists("victim")) {
      EXPECT_EQ(caller.Read("victim"), "keep me\n") << c.name;
    }
    EXPECT_FALSE(caller.Exists("nowhere")) << c.name;
  }
}

// The user the run worked as: the program's own when it starts as anyone
// but root (or as root on root's board); started as root on a board that
// another user owns, that user, switched to.
TEST(SummaryRun, TheUserTheRunWorkedAs) {
  const auto name_of = [](uid_t uid) {
    const struct passwd* entry = ::getpwuid(uid);
    return entry != nullptr ? std::string(entry->pw_name) : "#" + std::to_string(uid);
  };
  {
    TempDir dir;
    CopySampleBoard(dir);
    const auto result = test_support::RunProgram(
        test_support::BuiltProgram("trelk"),
        {"--drive", "C:=" + dir.path(), "--summary", dir.Path("run.json")}, dir.Path("BBS"));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const Json summary = ReadSummary(dir.Path("run.json"));
    EXPECT_EQ(summary["user"],
              (Json{{"name", name_of(::geteuid())}, {"uid", ::geteuid()}, {"switched", false}}));
  }
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the switch to the board's owner";
  constexpr uid_t kBoardUser = 65534;
  TempDir dir;
  CopySampleBoard(dir);
  ASSERT_EQ(::chown(dir.path().c_str(), kBoardUser, kBoardUser), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    ASSERT_EQ(::chown(entry.path().c_str(), kBoardUser, kBoardUser), 0) << entry.path();
  }
  const auto result = test_support::RunProgram(
      test_support::BuiltProgram("trelk"),
      {"--drive", "C:=" + dir.path(), "--summary", dir.Path("run.json")}, dir.Path("BBS"));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const Json summary = ReadSummary(dir.Path("run.json"));
  EXPECT_EQ(summary["user"],
            (Json{{"name", name_of(kBoardUser)}, {"uid", kBoardUser}, {"switched", true}}));
}

// Another run holds the lock: no summary, so as not to replace that run's.
TEST(SummaryRun, NoSummaryWhileAnotherRunHoldsTheLock) {
  TempDir dir, caller;
  CopySampleBoard(dir);
  PosixDisk holder;
  int fd = -1;
  ASSERT_EQ(holder.LockFile(dir.Path("BBS/TRELK.LCK"), &fd), 0);
  InProcessRun run;
  RunIn(dir, run, caller.Path("run.json"), true);
  holder.Close(fd);
  EXPECT_EQ(run.run.status, kExitLocked);
  EXPECT_FALSE(caller.Exists("run.json"));
}

TEST(SummaryCommandLine, Options) {
  const struct {
    std::vector<std::string> args;
    std::string summary;
    bool stats;
    std::string error;
  } cases[] = {
      {{"--summary", "run.json", "west"}, "run.json", false, ""},
      {{"--summary=/var/lib/trelk/run.json", "--stats"}, "/var/lib/trelk/run.json", true, ""},
      {{"--stats"}, "", true, ""},
      {{"--summary"}, "", false, "--summary needs the file to write the run's summary to"},
      {{"--summary="}, "", false, "--summary needs the file to write the run's summary to"},
      {{"--", "--stats"}, "", false, ""},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(line.error, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(line.summary, c.summary);
    EXPECT_EQ(line.stats, c.stats);
  }
  EXPECT_EQ(ParseCommandLine({"--summary", "run.json", "west"}).tail, "west");
  EXPECT_NE(UsageText().find("--summary FILE"), std::string::npos);
}

}  // namespace
}  // namespace trelk
