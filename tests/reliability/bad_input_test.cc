// Malformed boards: each ends in a clear outcome (completed, or the abort
// report with the code that names the fault) and loses nothing: every
// listing is its old text, or its rewritten text with a .BAK of the old.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "support/faulty_disk.h"
#include "support/reliability_harness.h"

namespace trelk {
namespace {

using test_support::BoardLayout;
using test_support::ConferenceRecordBytes;
using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::DirListFileBytes;
using test_support::DirValues;
using test_support::ListingLine;
using test_support::RecordingOutput;
using test_support::TempDir;
using test_support::Tree;

const std::string kDir1 = test_support::SampleListing("First directory", 1, 12);
const std::string kArcade = test_support::SampleListing("Arcade", 100, 5);

// The board to spoil: conference 1 "Main Board" X with FILES\DIR1.TXT,
// conference 2 "Games" Y (its own GAMES.TXT) with GAMES\ARCADE.TXT; the
// MasterListing, the Bulletin and the DirectoryListFiles are made.
struct Board {
  TempDir dir;
  ConfigValues config;
  std::vector<ConferenceValues> conferences = {
      {"Main Board", "", "", "C:\\BBS\\DIRS1.TXT", "C:\\BBS\\DIRS1.LST"},
      {"Games", "", "", "C:\\BBS\\DIRS2.TXT", "C:\\BBS\\DIRS2.LST"}};
  std::string selection = "XY";
  std::vector<DirValues> dirs1 = {{"C:\\FILES\\DIR1.TXT", "First directory"}};
  std::vector<DirValues> dirs2 = {{"C:\\GAMES\\ARCADE.TXT", "Arcade"}};
  BoardLayout layout;
  // RunSpoilt has FaultyDisk refuse changes there with EACCES; the directory's own permission bits
  // stay as they are. Empty means that nothing is refused.
  std::string deny_under;        // a read-only directory (relative to the root)
  bool records_written = false;  // the case wrote (and spoilt) the records itself

  Board() {
    config.make_bulletin = 'Y';
    config.make_dir_list = 'Y';
    config.make_all_files = 'Y';
    dir.Write("BBS/BULLETIN.TXT", "last night's bulletin\r\n");
    dir.Write("FILES/DIR1.TXT", kDir1);
    dir.Write("GAMES/ARCADE.TXT", kArcade);
    dir.Write("BBS/GAMES.TXT", "last night\r\n");
  }
  void WriteRecords() {
    records_written = true;
    dir.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
    std::string table;
    for (const ConferenceValues& c : conferences) table += ConferenceRecordBytes(c);
    dir.Write("BBS/CNAMES.TKL", table);
    dir.Write("BBS/CONF.TKL", selection);
    dir.Write("BBS/DIRS1.LST", DirListFileBytes(dirs1));
    dir.Write("BBS/DIRS2.LST", DirListFileBytes(dirs2));
  }
};

struct Outcome {
  int status = -1;
  RecordingOutput output;
  int code() const {
    return output.final_lines.empty() ? -1 : test_support::ReportedCode(output.final_lines.back());
  }
  std::string line8() const { return output.final_lines.size() > 7 ? output.final_lines[7] : ""; }
};

Outcome RunSpoilt(Board& board) {
  test_support::BoardDisk real(board.dir.Path(board.layout.main_directory));
  FaultyDisk disk(real);
  if (!board.deny_under.empty()) disk.DenyChangesUnder(board.dir.Path(board.deny_under), EACCES);
  FixedClock clock(test_support::TestMoment());
  Outcome outcome;
  outcome.status = RunBoard(RunOptions{board.layout.Drives(board.dir.path()), ""}, disk, clock,
                            outcome.output, nullptr);
  return outcome;
}

// Nothing lost: each listing of before is its old text, or starts with an
// include line and has a .BAK holding the old text.
void ExpectNothingLost(const Tree& before, const Tree& after, const std::string& name) {
  for (const auto& [rel, bytes] : before) {
    const bool listing = rel.starts_with("FILES/") || rel.starts_with("GAMES/") ||
                         rel.starts_with("BBS/NEWS") || rel.starts_with("BBS/Games.NDX");
    if (!listing || rel.ends_with(".BAK")) continue;
    ASSERT_TRUE(after.count(rel)) << name << ": " << rel << " lost";
    if (after.at(rel) == bytes) continue;
    EXPECT_EQ(after.at(rel).substr(0, 1), "%") << name << ": " << rel;
    EXPECT_EQ(test_support::Text(after, rel + ".BAK"), bytes) << name << ": " << rel << ".BAK";
  }
}

// Stopped before anything was written: the tree is as it was but for the lock.
void ExpectUntouched(const Tree& before, Tree after, const std::string& name) {
  after.erase("BBS/TRELK.LCK");
  EXPECT_EQ(after.size(), before.size()) << name;
  for (const auto& [rel, bytes] : before) {
    EXPECT_EQ(test_support::Text(after, rel), bytes) << name << ": " << rel << " changed";
  }
}

constexpr int kCompleted = -1;  // expected code of a run that completes

struct Case {
  const char* name;
  // Runs before the records are written, so changing a field is enough; a case that must alter the
  // record files themselves calls WriteRecords first.
  std::function<void(Board&)> spoil;
  int code;        // the abort report's code, or kCompleted
  bool untouched;  // stopped before anything was written
  // May be null, when the code and the common checks say enough.
  std::function<void(const Board&, const Outcome&)> check;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"record files of odd lengths",
       [](Board& b) {
         b.selection = "XY\r\n";
         b.WriteRecords();
         b.dir.Write("BBS/CNAMES.TKL", b.dir.Read("BBS/CNAMES.TKL") + std::string(50, 'Z'));
         b.dir.Write("BBS/DIRS1.LST", b.dir.Read("BBS/DIRS1.LST") + std::string(40, 'Q'));
       },
       kCompleted, false,
       [](const Board& b, const Outcome&) {
         EXPECT_EQ(b.dir.Read("FILES/DIR1.TXT.BAK"), kDir1);
         const std::string list = b.dir.Read("BBS/DIRS1.TXT");
         EXPECT_NE(list.find("First directory"), std::string::npos);
         EXPECT_EQ(list.find("QQQ"), std::string::npos);
       }},
      {"a listing path of blanks",
       [](Board& b) {
         b.dirs1.insert(b.dirs1.begin(), DirValues{"", "Blank path"});
       },
       kCompleted, false,
       [](const Board& b, const Outcome&) {
         EXPECT_EQ(b.dir.Read("FILES/DIR1.TXT.BAK"), kDir1);
         EXPECT_EQ(b.dir.Read("BBS/ALLFILES.TXT").find("Blank path"), std::string::npos);
       }},
      {"a listing path naming a directory",
       [](Board& b) {
         b.dirs1.push_back(DirValues{"C:\\GAMES", "A directory"});
       },
       kCompleted, false,
       [](const Board& b, const Outcome&) {
         EXPECT_EQ(b.dir.Read("GAMES/ARCADE.TXT.BAK"), kArcade);
         EXPECT_EQ(b.dir.Read("BBS/ALLFILES.TXT").find("A directory"), std::string::npos);
       }},
      {"a directory list file path naming a directory",
       [](Board& b) { b.conferences[1].dir_list_file = "C:\\GAMES"; }, kCompleted, false,
       [](const Board& b, const Outcome&) {
         EXPECT_EQ(b.dir.Read("BBS/GAMES.TXT"), "last night\r\n");
         EXPECT_EQ(b.dir.Read("GAMES/ARCADE.TXT"), kArcade);
       }},
      {"a DirectoryListFile path naming a directory",
       [](Board& b) { b.conferences[0].dir_list_out = "C:\\FILES"; }, kPathFileAccessError, false,
       [](const Board& b, const Outcome& o) {
         EXPECT_NE(o.line8().find("C:\\FILES"), std::string::npos) << o.line8();
         EXPECT_EQ(b.dir.Read("FILES/DIR1.TXT"), kDir1);
       }},
      {"an unmapped drive letter",
       [](Board& b) {
         b.dirs1.push_back(DirValues{"Q:\\FILES\\DIR9.TXT", "Elsewhere"});
       },
       kDeviceUnavailable, false,
       [](const Board&, const Outcome& o) {
         EXPECT_NE(o.line8().find("Q:\\FILES\\DIR9.TXT"), std::string::npos) << o.line8();
       }},
      {"a listing whose first byte is Ctrl-Z",
       [](Board& b) { b.dir.Write("FILES/DIR1.TXT", "\x1A" + kDir1); }, kInputPastEnd, false,
       [](const Board& b, const Outcome&) {
         EXPECT_EQ(b.dir.Read("FILES/DIR1.TXT"), "\x1A" + kDir1);
         EXPECT_FALSE(b.dir.Exists("FILES/DIR1.TXT.BAK"));
       }},
      {"a line of 32,767 characters",
       [](Board& b) { b.dir.Write("FILES/DIR1.TXT", kDir1 + std::string(32767, 'x') + "\r\n"); },
       kIllegalFunctionCall, false,
       [](const Board& b, const Outcome&) {
         EXPECT_EQ(b.dir.Read("FILES/DIR1.TXT"), kDir1 + std::string(32767, 'x') + "\r\n");
         EXPECT_FALSE(b.dir.Exists("FILES/DIR1.TXT.BAK"));
       }},
      {"a line of 32,766 characters",
       [](Board& b) { b.dir.Write("FILES/DIR1.TXT", kDir1 + std::string(32766, 'x') + "\r\n"); },
       kCompleted, false,
       [](const Board& b, const Outcome&) {
         EXPECT_NE(b.dir.Read("FILES/DIR1.TXT").find(std::string(32766, 'x') + "\r\n"),
                   std::string::npos);
       }},
      {"an empty ListingBaseName under Y", [](Board& b) { b.conferences[1].name = " Games"; },
       kBadFileName, true, nullptr},
      {"a listing without write permission",
       [](Board& b) {
         b.WriteRecords();
         ::chmod(b.dir.Path("FILES/DIR1.TXT").c_str(), 0444);
       },
       kCompleted, false,
       [](const Board& b, const Outcome&) {
         // Replaced whole, beside its .BAK, with its permission bits kept.
         struct stat st {};
         ASSERT_EQ(::stat(b.dir.Path("FILES/DIR1.TXT").c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 0777, 0444u);
         EXPECT_EQ(b.dir.Read("FILES/DIR1.TXT.BAK"), kDir1);
       }},
      {"a read-only TRELK subdirectory",
       [](Board& b) {
         b.dir.Write("FILES/TRELK/DIR1.TXT.TKL", "an old header\r\n");
         b.deny_under = "FILES/TRELK";
       },
       kPermissionDenied, false,
       [](const Board& b, const Outcome& o) {
         EXPECT_NE(o.line8().find("DIR1.TXT.TKL"), std::string::npos) << o.line8();
         EXPECT_EQ(b.dir.Read("FILES/DIR1.TXT"), kDir1);
         EXPECT_EQ(b.dir.Read("FILES/TRELK/DIR1.TXT.TKL"), "an old header\r\n");
       }},
      {"names with bytes above 127",
       [](Board& b) {
         b.dirs1.push_back(DirValues{"C:\\FILES\\CAF\x90.TXT", "Caf\x82"});
         b.dir.Write("FILES/CAF\x90.TXT", kDir1);
         b.conferences[1].name = "Jeux\x82\xE9";
       },
       kCompleted, false,
       [](const Board& b, const Outcome&) {
         EXPECT_EQ(
             b.dir.Read("FILES/CAF\x90.TXT").rfind("%C:\\FILES\\TRELK\\CAF\x90.TXT.TKL\r\n", 0),
             0u);
         EXPECT_TRUE(b.dir.Exists("FILES/TRELK/CAF\x90.TXT.TKL"));
         EXPECT_NE(b.dir.Read("BBS/Jeux\x82\xE9.TXT").find("Arcade"), std::string::npos);
       }},
      // A conference's own listing files named like the board's own files.
      {"a Y conference named ALLFILES", [](Board& b) { b.conferences[1].name = "ALLFILES"; },
       kBadFileName, true,
       [](const Board&, const Outcome& o) {
         EXPECT_NE(o.line8().find("MasterListing's ALLFILES"), std::string::npos) << o.line8();
       }},
      {"a Y conference named TEMP", [](Board& b) { b.conferences[1].name = "Temp Files"; },
       kBadFileName, true,
       [](const Board&, const Outcome& o) {
         EXPECT_NE(o.line8().find("TEMP.NDX"), std::string::npos) << o.line8();
       }},
      {"a body that is a listing a record names",
       [](Board& b) {
         b.dirs1.push_back(DirValues{"C:\\BBS\\NEWS", "News"});
         b.dir.Write("BBS/NEWS", kDir1);
         b.conferences[1].name = "News";
       },
       kBadFileName, true,
       [](const Board&, const Outcome& o) {
         EXPECT_NE(o.line8().find("the listing of directory 2 of conference 1"), std::string::npos)
             << o.line8();
       }},
      {"an index that is an upload listing",
       [](Board& b) {
         b.config.recent_uploads = 'Y';
         b.conferences[0].upload_path = "C:\\BBS\\GAMES.NDX";
         b.dir.Write("BBS/Games.NDX", kDir1);
       },
       kBadFileName, true, nullptr},
      {"a joined listing that is a listing through another drive",
       [](Board& b) {
         b.layout.drives.push_back({'D', "BBS"});
         b.dirs1.push_back(DirValues{"D:\\GAMES.TXT", "Games listing"});
       },
       kBadFileName, true,
       [](const Board&, const Outcome& o) {
         EXPECT_NE(o.line8().find("D:\\GAMES.TXT"), std::string::npos) << o.line8();
       }},
      // The later conference's listing replaces the earlier one's.
      {"two Y conferences with one base name",
       [](Board& b) {
         b.conferences.push_back({"GAMES TWO", "", "", "C:\\BBS\\DIRS3.TXT", "C:\\BBS\\DIRS3.LST"});
         b.selection = "XYY";
         b.WriteRecords();
         b.dir.Write("GAMES/PUZZLE.TXT", test_support::SampleListing("Puzzles", 200, 4));
         b.dir.Write("BBS/DIRS3.LST", DirListFileBytes({{"C:\\GAMES\\PUZZLE.TXT", "Puzzles"}}));
       },
       kCompleted, false,
       [](const Board& b, const Outcome&) {
         const std::string joined = b.dir.Read("BBS/GAMES.TXT");
         EXPECT_NE(joined.find("Puzzles"), std::string::npos);
         EXPECT_EQ(joined.find("Arcade"), std::string::npos);
         EXPECT_FALSE(b.dir.Exists("BBS/GAMES"));
         EXPECT_FALSE(b.dir.Exists("BBS/GAMES.NDX"));
       }},
      {"a Y conference named ALLFILE", [](Board& b) { b.conferences[1].name = "ALLFILE"; },
       kCompleted, false,
       [](const Board& b, const Outcome&) {
         EXPECT_NE(b.dir.Read("BBS/ALLFILE.TXT").find("Arcade"), std::string::npos);
         EXPECT_NE(b.dir.Read("BBS/ALLFILES.TXT").find("First directory"), std::string::npos);
       }},
  };
  return cases;
}

TEST(BadInput, EachMalformedBoardHasItsOutcomeAndLosesNothing) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Board board;
    c.spoil(board);
    if (!board.records_written) board.WriteRecords();
    const Tree before = test_support::SnapshotTree(board.dir.path());
    const Outcome outcome = RunSpoilt(board);
    const Tree after = test_support::SnapshotTree(board.dir.path());
    if (c.code == kCompleted) {
      EXPECT_EQ(outcome.status, kExitCompleted) << outcome.line8() << " / code " << outcome.code();
    } else {
      EXPECT_EQ(outcome.status, kExitAborted);
      EXPECT_EQ(outcome.code(), c.code) << outcome.line8();
    }
    ExpectNothingLost(before, after, c.name);
    if (c.untouched) ExpectUntouched(before, after, c.name);
    if (c.check) c.check(board, outcome);
  }
}

// A third conference, selected or passed over by the selection file, with a
// path the run cannot use. The up-front check of the own listings' names
// must end each board as the run alone would: the code the run would stop
// with, or a complete run.
struct PassedOverCase {
  const char* name;
  std::function<void(Board&)> spoil;  // spoils conference 3
  // Used only for "XYY"; with the other two selections the same board must complete.
  int selected_code;                  // the outcome when conference 3 is selected ("Y")
};

TEST(BadInput, TheNameCheckStopsOnlyRunsThatWouldStop) {
  const std::string unmapped = "Q:\\UP\\EXTRA.UP";
  const std::vector<PassedOverCase> cases = {
      {"its upload listing on an unmapped drive, recent uploads on",
       [&](Board& b) {
         b.config.recent_uploads = 'Y';
         b.conferences[2].upload_path = unmapped;
       },
       kDeviceUnavailable},
      {"its upload listing on an unmapped drive, recent uploads off",
       [&](Board& b) { b.conferences[2].upload_path = unmapped; }, kCompleted},
      {"its private upload listing on an unmapped drive, private uploads on",
       [&](Board& b) {
         b.config.private_uploads = 'Y';
         b.conferences[2].private_path = unmapped;
       },
       kDeviceUnavailable},
      {"its private upload listing on an unmapped drive, private uploads off",
       [&](Board& b) { b.conferences[2].private_path = unmapped; }, kCompleted},
      {"its directory list file on an unmapped drive",
       [&](Board& b) { b.conferences[2].dir_list_file = "Q:\\DIRS3.LST"; }, kDeviceUnavailable},
      {"a listing of its directory list on an unmapped drive",
       [&](Board& b) {
         b.dir.Write("BBS/DIRS3.LST", DirListFileBytes({{"Q:\\FILES\\X.TXT", "Elsewhere"}}));
       },
       kDeviceUnavailable},
      {"a blank directory list file path", [&](Board& b) { b.conferences[2].dir_list_file = ""; },
       kCompleted},
      {"a missing directory list file",
       [&](Board& b) { b.conferences[2].dir_list_file = "C:\\BBS\\NONE.LST"; }, kCompleted},
      {"blank upload listing paths, both uploads on",
       [&](Board& b) {
         b.config.recent_uploads = 'Y';
         b.config.private_uploads = 'Y';
       },
       kCompleted},
  };
  // "Y" selects it, "N" and a selection file that ends before it pass it over.
  for (const std::string selection : {"XYY", "XYN", "XY"}) {
    for (const PassedOverCase& c : cases) {
      SCOPED_TRACE(selection + ": " + c.name);
      Board board;
      board.conferences.push_back({"Extra", "", "", "C:\\BBS\\DIRS3.TXT", "C:\\BBS\\DIRS3.LST"});
      board.dir.Write("FILES/EXTRA.TXT", kDir1);
      board.dir.Write("BBS/DIRS3.LST", DirListFileBytes({{"C:\\FILES\\EXTRA.TXT", "Extra"}}));
      board.selection = selection;
      c.spoil(board);
      board.WriteRecords();
      const Tree before = test_support::SnapshotTree(board.dir.path());
      const Outcome outcome = RunSpoilt(board);
      const Tree after = test_support::SnapshotTree(board.dir.path());
      const int code = selection == "XYY" ? c.selected_code : kCompleted;
      if (code == kCompleted) {
        EXPECT_EQ(outcome.status, kExitCompleted)
            << outcome.line8() << " / code " << outcome.code();
        EXPECT_NE(test_support::Text(after, "BBS/ALLFILES.TXT").find("First directory"),
                  std::string::npos);
      } else {
        EXPECT_EQ(outcome.status, kExitAborted);
        EXPECT_EQ(outcome.code(), code) << outcome.line8();
        EXPECT_NE(outcome.line8().find("Q:\\"), std::string::npos) << outcome.line8();
      }
      ExpectNothingLost(before, after, c.name);
      // The run never reads a passed-over conference's listings.
      if (selection != "XYY") {
        EXPECT_EQ(test_support::Text(after, "FILES/EXTRA.TXT"), kDir1);
      }
    }
  }
}

// A passed-over conference's files are still protected where its paths resolve.
TEST(BadInput, APassedOverConferencesListingIsNoOwnListingsName) {
  Board board;
  board.conferences.push_back({"Extra", "", "", "C:\\BBS\\DIRS3.TXT", "C:\\BBS\\DIRS3.LST"});
  board.selection = "XYN";
  board.WriteRecords();
  board.dir.Write("BBS/GAMES", kDir1);
  board.dir.Write("BBS/DIRS3.LST", DirListFileBytes({{"C:\\BBS\\GAMES", "Games body"}}));
  const Tree before = test_support::SnapshotTree(board.dir.path());
  const Outcome outcome = RunSpoilt(board);
  EXPECT_EQ(outcome.code(), kBadFileName) << outcome.line8();
  EXPECT_NE(outcome.line8().find("the listing of directory 1 of conference 3"), std::string::npos)
      << outcome.line8();
  ExpectUntouched(before, test_support::SnapshotTree(board.dir.path()), "passed over");
}

}  // namespace
}  // namespace trelk
