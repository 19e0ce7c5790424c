// trelk --audit as a sysop runs it: the listings of a small board against
// the files in their folders, --files-in, the record of --summary, and a
// board left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "fsys/disk.h"
#include "report/listing_audit.h"
#include "support/board.h"
#include "support/process.h"
#include "support/readme.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::DirValues;
using test_support::ListingLine;
using test_support::TempDir;

// Seconds since 1970: 8831 days of 86400 plus 43200, which is 12:00 UTC. Midday keeps the local
// date at March 7 in time zones less than 12 hours from UTC.
constexpr std::int64_t kNoon = 763041600;  // 03-07-1994, about noon

std::string Date(std::int64_t mtime) {
  // The listings carry the local date of the file's time, so the tests don't depend on the
  // machine's time zone as they would with a fixed text. Where kNoon falls on March 7 the result
  // is 03-07-94.
  const CalendarDate d = LocalDateOf(mtime);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", d.month, d.day, d.year % 100);
  return text;
}

// A file of size bytes dated mtime.
void WriteFile(const TempDir& dir, const std::string& relative, std::size_t size,
               std::int64_t mtime = kNoon) {
  dir.Write(relative, std::string(size, 'x'));
  PosixDisk disk;
  // Has to come after the write, which itself sets the time to now. A failed ASSERT returns from
  // this helper alone; the calling test goes on.
  ASSERT_EQ(disk.SetModificationTime(dir.Path(relative), mtime), 0);
}

// Two conferences; conference 1 lists FILES\GAMES (files beside the listing)
// and LISTS\UTILS.LST (files kept in STORE\UTILS and STORE\MORE); conference
// 2 lists FILES\DEMOS; conference 1's recent uploads are FILES\UPLOADS\NEW.UPL.
void WriteBoard(const TempDir& dir) {
  ConfigValues config;
  config.make_all_files = 'Y';
  config.recent_uploads = 'Y';
  dir.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("BBS/CNAMES.TKL",
            test_support::ConferenceRecordBytes(ConferenceValues{
                "MAIN BOARD", "C:\\FILES\\UPLOADS\\NEW.UPL", "", "", "C:\\BBS\\DIRS1.LST"}) +
                test_support::ConferenceRecordBytes(
                    ConferenceValues{"SECOND", "", "", "", "C:\\BBS\\DIRS2.LST"}));
  // One letter for each conference, in the order of the records in CNAMES.TKL.
  dir.Write("BBS/CONF.TKL", "XX");
  dir.Write("BBS/DIRS1.LST",
            test_support::DirListFileBytes({DirValues{"C:\\FILES\\GAMES\\FILES.LST", "Games"},
                                            DirValues{"C:\\LISTS\\UTILS.LST", "Utilities"}}));
  dir.Write("BBS/DIRS2.LST",
            test_support::DirListFileBytes({DirValues{"C:\\FILES\\DEMOS\\FILES.LST", "Demos"}}));
  // The first line, with its %, names the header file and is not counted as a listed file: this
  // directory adds two to the audit's total.
  dir.Write("FILES/GAMES/FILES.LST",
            CrLf({"%C:\\FILES\\GAMES\\TRELK\\FILES.LST.TKL",
                  ListingLine("DOOM.ZIP", "1000", Date(kNoon), "Doom"),
                  ListingLine("QUAKE.ZIP", "2000", Date(kNoon), "Quake")}));
  // Lower case on disk against DOOM.ZIP in the listing: names have to match without regard to
  // case, or the matching board would show two findings.
  WriteFile(dir, "FILES/GAMES/doom.zip", 1000);
  WriteFile(dir, "FILES/GAMES/QUAKE.ZIP", 2000);
  // The backup and the header file are on disk but in no listing. The audit has to pass over both,
  // since the matching board reports 0 not listed.
  dir.Write("FILES/GAMES/FILES.LST.BAK", "old");
  dir.Write("FILES/GAMES/TRELK/FILES.LST.TKL", "header");
  dir.Write("LISTS/UTILS.LST", CrLf({ListingLine("ZIP.EXE", "300", Date(kNoon), "Zip"),
                                     ListingLine("ARJ.EXE", "400", Date(kNoon), "Arj")}));
  WriteFile(dir, "STORE/UTILS/ZIP.EXE", 300);
  WriteFile(dir, "STORE/MORE/ARJ.EXE", 400);
  dir.Write("FILES/DEMOS/FILES.LST", CrLf({ListingLine("DEMO.ZIP", "50", Date(kNoon), "Demo")}));
  WriteFile(dir, "FILES/DEMOS/DEMO.ZIP", 50);
  dir.Write("FILES/UPLOADS/NEW.UPL", CrLf({ListingLine("NEW.ZIP", "70", Date(kNoon), "New")}));
  WriteFile(dir, "FILES/UPLOADS/NEW.ZIP", 70);
}

// Also exercises the syntax: a comment line, blanks around the = and after the semicolon, and two
// folders for one listing.
const char kFilesIn[] =
    "# where the utilities are kept\nC:\\LISTS\\UTILS.LST = C:\\STORE\\UTILS; C:\\STORE\\MORE\n";

test_support::ProgramResult Audit(const TempDir& dir, std::vector<std::string> more = {}) {
  // C: is mapped to the temporary tree, so the DOS paths in the board's files lead into it. The
  // program starts in BBS, where TRELK.CNF lies, and relative arguments are taken from there.
  std::vector<std::string> args = {"--drive", "C:=" + dir.path(), "--audit"};
  args.insert(args.end(), more.begin(), more.end());
  return test_support::RunProgram(test_support::BuiltProgram("trelk"), args, dir.Path("BBS"));
}

// Every file and folder of the tree with its bytes and modification time.
std::map<std::string, std::string> State(const TempDir& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string at = entry.path().string();
    // Folders are recorded by their time too. Creating, renaming or removing an entry changes its
    // folder's time, so even a file made and deleted again during the run would show.
    std::string value = std::to_string(entry.last_write_time().time_since_epoch().count());
    if (entry.is_regular_file()) value += ":" + test_support::ReadHostFile(at);
    state[at] = value;
  }
  return state;
}

TEST(AuditRun, AMatchingBoardExitsZeroAndIsLeftAsItWas) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("files-in.txt", kFilesIn);
  // Taken after files-in.txt is written, because that file lies inside the compared tree.
  const auto before = State(dir);
  const auto result = Audit(dir, {"--files-in", "../files-in.txt"});
  EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
  // The four directories are GAMES, UTILS, DEMOS and the recent uploads; they list 2 + 2 + 1 + 1 =
  // 6 files.
  EXPECT_EQ(result.out,
            "audit: 4 directories, 6 files listed; 0 not on disk, 0 not listed, 0 with another "
            "size, 0 with another date, 0 listed in another directory too\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(State(dir), before);
}

TEST(AuditRun, ReportsEachFindingUnderItsConferenceAndDirectory) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("files-in.txt", kFilesIn);
  // Each change from here on spoils the matching board in one way, so each kind of finding can be
  // traced to its own line. Writing QUAKE.ZIP again replaces the file of 2000 bytes.
  WriteFile(dir, "FILES/GAMES/QUAKE.ZIP", 2001);             // a byte more than listed
  WriteFile(dir, "FILES/GAMES/HEXEN.ZIP", 5);                // not listed
  WriteFile(dir, "STORE/MORE/ARJ.EXE", 400, kNoon + 86400);  // a day later than listed
  dir.Write("FILES/DEMOS/FILES.LST",                         // DOOM.ZIP here too
            CrLf({ListingLine("DEMO.ZIP", "50", Date(kNoon), "Demo"),
                  ListingLine("doom.zip", "1000", Date(kNoon), "Doom again"),
                  ListingLine("LOST.ZIP", "9", Date(kNoon), "Not there")}));
  // With this file on disk, the second doom.zip entry counts as a duplicate and not as a missing
  // file as well.
  WriteFile(dir, "FILES/DEMOS/DOOM.ZIP", 1000);
  const auto result = Audit(dir, {"--files-in", dir.Path("files-in.txt")});
  EXPECT_EQ(result.exit_status, 1) << result.err;
  const std::string day = Date(kNoon), next = Date(kNoon + 86400);
  // Eight files are listed, the board's six plus doom.zip and LOST.ZIP. The one duplicate counts
  // as 2, since it is reported from both sides, each time in the spelling of its own listing. The
  // recent uploads have no finding and so get no heading, though they count among the 4
  // directories.
  EXPECT_EQ(result.out,
            "conference 1 (MAIN BOARD)\n"
            "  directory 1 C:\\FILES\\GAMES\\FILES.LST (Games)\n"
            "    on disk, not listed: HEXEN.ZIP\n"
            "    size differs:        QUAKE.ZIP listed 2,000 bytes, on disk 2,001 bytes\n"
            "    also listed:         DOOM.ZIP (1,000 bytes) in conference 2 directory 1 "
            "C:\\FILES\\DEMOS\\FILES.LST\n"
            "  directory 2 C:\\LISTS\\UTILS.LST (Utilities)\n"
            "    date differs:        ARJ.EXE listed " +
                day + ", on disk " + next +
                "\n"
                "conference 2 (SECOND)\n"
                "  directory 1 C:\\FILES\\DEMOS\\FILES.LST (Demos)\n"
                "    listed, not on disk: LOST.ZIP\n"
                "    also listed:         doom.zip (1,000 bytes) in conference 1 directory 1 "
                "C:\\FILES\\GAMES\\FILES.LST\n"
                "audit: 4 directories, 8 files listed; 1 not on disk, 1 not listed, 1 with another "
                "size, 1 with another date, 2 listed in another directory too\n");

  // The same findings in the record.
  const auto with_summary =
      Audit(dir, {"--files-in", dir.Path("files-in.txt"), "--summary", dir.Path("audit.json")});
  // The record goes to the root of the tree, which is no listing's folder, so writing it adds no
  // finding of its own.
  EXPECT_EQ(with_summary.exit_status, 1);
  const auto record = nlohmann::json::parse(dir.Read("audit.json"));
  EXPECT_EQ(record["exit_status"], 1);
  EXPECT_EQ(record["audit"]["not_listed"], 1);
  // Entries follow the audit's order and include directories without findings: GAMES is 0, UTILS 1
  // and DEMOS 3, which leaves 2 for the recent uploads.
  const auto& games = record["audit"]["entries"][0];
  EXPECT_EQ(games["listing"], "C:\\FILES\\GAMES\\FILES.LST");
  EXPECT_EQ(games["not_listed"], nlohmann::json::array({"HEXEN.ZIP"}));
  // Sizes are plain numbers in the record, without the commas of the printed report.
  EXPECT_EQ(games["size_differs"][0]["on_disk"], 2001);
  EXPECT_EQ(record["audit"]["entries"][1]["folders"].size(), 2u);
  EXPECT_EQ(record["audit"]["entries"][3]["not_on_disk"], nlohmann::json::array({"LOST.ZIP"}));
}

TEST(AuditRun, FilesKeptAwayFromTheirListingAreReportedOnce) {
  TempDir dir;
  WriteBoard(dir);
  // Without --files-in the audit looks for the utilities beside UTILS.LST, in LISTS, where neither
  // of the two is kept.
  const auto result = Audit(dir);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.out.find("  directory 2 C:\\LISTS\\UTILS.LST (Utilities)\n"
                            "    files kept elsewhere? " +
                            dir.Path("LISTS") +
                            " holds none of its 2 listed files (name the folder with "
                            "--files-in)\n"),
            std::string::npos)
      << result.out;
  // The single question takes the place of one line per file; a line for ZIP.EXE would contain
  // this text. The exit status is still 1.
  EXPECT_EQ(result.out.find("not on disk: ZIP.EXE"), std::string::npos);
}

TEST(AuditRun, ABadFilesInLineIsNamedAndNothingIsAudited) {
  struct Case {
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {"C:\\LISTS\\UTILS.LST C:\\STORE\\UTILS\n", "line 1: expected LISTING = FOLDER"},
      {"\n# a comment\n = C:\\STORE\\UTILS\n", "line 3: no listing before '='"},
      {"C:\\LISTS\\OTHER.LST = C:\\STORE\\UTILS\n",
       "line 1: the listing C:\\LISTS\\OTHER.LST does not exist"},
      {"C:\\LISTS\\UTILS.LST = C:\\STORE\\UTILS;C:\\STORE\\NONE\n",
       "line 1: the folder C:\\STORE\\NONE does not exist"},
      {"C:\\LISTS\\UTILS.LST = C:\\STORE\\UTILS;\n", "line 1: an empty folder for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    WriteBoard(dir);
    dir.Write("files-in.txt", c.text);
    const auto result = Audit(dir, {"--files-in", dir.Path("files-in.txt")});
    // 2 means the audit could not start, apart from 1, which means it ran and found something.
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    // rfind with position 0 matches at the start only, so this tests the beginning of the message
    // and leaves the rest of its wording free. The count below holds it to one line.
    EXPECT_EQ(result.err.rfind("trelk: " + dir.Path("files-in.txt") + " " + c.says, 0), 0u)
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  }
}

// The README's example block for the sample board, as the program prints it.
TEST(AuditRun, TheSampleBoardGivesTheReadmesOwnWords) {
  const std::string expected = test_support::ReadmeExample("<!-- audit of the sample board");
  ASSERT_FALSE(expected.empty());

  TempDir dir;
  // The audit runs on a copy in a temporary folder, so the example's own files are out of its
  // reach.
  std::filesystem::copy(std::filesystem::path(TRELK_SOURCE_DIR) / "examples" / "board", dir.path(),
                        std::filesystem::copy_options::recursive);
  const auto result = Audit(dir);
  EXPECT_EQ(result.exit_status, 1) << result.err;
  std::string out = result.out;
  // The report names host folders, and the temporary path changes from run to run while the README
  // says /srv/bbs. Each pass replaces one occurrence, until find returns npos.
  for (std::size_t at; (at = out.find(dir.path())) != std::string::npos;) {
    out.replace(at, dir.path().size(), "/srv/bbs");
  }
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace trelk
