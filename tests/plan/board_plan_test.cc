// The plan read from a board in a temporary directory: what it holds for
// each record, each path looked up once, and nothing for what the run
// passes over.
#include "plan/board_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fsys/disk.h"
#include "fsys/file_system.h"
#include "fsys/host_path.h"
#include "support/board.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

class BoardPlanTest : public ::testing::Test {
 protected:
  BoardPlan Read(const std::string& selection) {
    dir.Write("CONF.TKL", selection);
    PlanInputs inputs;
    inputs.config_file_name = "TRELK.CNF";
    inputs.selection_file_name = "CONF.TKL";
    return ReadBoardPlan(fs, config, std::move(inputs));
  }

  TempDir dir;
  PosixDisk disk;
  FileSystem fs{disk, DriveMap{}, dir.path()};
  Configuration config;
};

TEST_F(BoardPlanTest, EachRecordItsFlagAndDirectoriesAndASharedListingLookedUpOnce) {
  config.make_all_files = 'Y';
  config.recent_uploads = config.private_uploads = 'N';
  dir.Write("CNAMES.TKL",
            test_support::ConferenceRecordBytes({"MAIN", "", "", "MAIN.TXT", "MAIN.LST"}) +
                test_support::ConferenceRecordBytes({"Games", "", "", "GAMES.TXT", "GAMES.LST"}) +
                test_support::ConferenceRecordBytes({"GAMES TOO", "", "", "TOO.TXT", "TOO.LST"}));
  dir.Write("MAIN.LST", test_support::DirListFileBytes({{"FILES\\ONE", "One"}}));
  dir.Write("GAMES.LST",
            test_support::DirListFileBytes({{"FILES\\ONE", "One again"}, {"files\\two", "Two"}}));
  dir.Write("TOO.LST", test_support::DirListFileBytes({{"FILES\\ONE", "One once more"}}));
  dir.Write("FILES/ONE", "listing\r\n");
  dir.Write("FILES/TWO", "listing\r\n");

  const std::uint64_t before = fs.lookups();
  const BoardPlan plan = Read("YYY");
  const std::uint64_t first_read = fs.lookups() - before;
  ASSERT_EQ(plan.conferences.size(), 3u);
  const ConferencePlan& main = plan.conferences[0];
  const ConferencePlan& games = plan.conferences[1];
  const ConferencePlan& too = plan.conferences[2];
  EXPECT_EQ(main.flag, 'X');  // conference 1 runs as X with MakeAllFiles
  EXPECT_EQ(games.flag, 'Y');
  EXPECT_TRUE(main.own().empty());
  ASSERT_EQ(games.own().size(), 5u);
  EXPECT_EQ(games.own()[2].dos_path, "Games.TXT");
  // A later base name in other letters writes the earlier one's files.
  EXPECT_EQ(too.listing_base, "Games");
  ASSERT_EQ(games.directories.size(), 2u);
  const DirectoryPlan& two = games.directories[1];
  EXPECT_EQ(two.number, 2);
  EXPECT_TRUE(two.listing().exists());
  EXPECT_EQ(two.listing().host_path, dir.Path("FILES/TWO"));
  EXPECT_EQ(two.header().dos_path, "files\\TRELK\\two.TKL");
  EXPECT_TRUE(two.header().missing);
  EXPECT_EQ(two.backup().dos_path, "files\\two.BAK");
  // FILES\ONE, its folder, HeaderFile, backup: once for three directories.
  EXPECT_TRUE(main.directories[0].listing().SameIdentity(too.directories[0].listing().info));

  // One board of one directory per conference for comparison: the shared
  // listing's files cost the lookups of one directory, not three.
  dir.Write("GAMES.LST", test_support::DirListFileBytes({{"files\\two", "Two"}}));
  dir.Write("TOO.LST", test_support::DirListFileBytes({}));
  const std::uint64_t again = fs.lookups();
  Read("YYY");
  const std::uint64_t fewer = fs.lookups() - again;
  // The second board has two directories fewer, both naming FILES\ONE, but
  // the includes are numbered by conference and directory: two lookups each.
  EXPECT_EQ(first_read, fewer + 2);
}

// Counts the examinations of each host path.
class StatCountingDisk : public FaultyDisk {
 public:
  using FaultyDisk::FaultyDisk;
  int Stat(const std::string& host_path, FileInfo* info) override {
    ++stats[host_path];
    return FaultyDisk::Stat(host_path, info);
  }
  std::map<std::string, int> stats;
};

TEST_F(BoardPlanTest, AConferencesHeaderFolderIsLookedAtOnceAndTheChangesReadOncePerPlan) {
  config.recent_uploads = config.private_uploads = 'N';
  // A board that had its first run: two conferences of three directories
  // in FILES, the second naming FILES\ONE again.
  dir.Write("CNAMES.TKL",
            test_support::ConferenceRecordBytes({"MAIN", "", "", "MAIN.TXT", "MAIN.LST"}) +
                test_support::ConferenceRecordBytes({"MORE", "", "", "MORE.TXT", "MORE.LST"}));
  dir.Write("MAIN.LST", test_support::DirListFileBytes(
                            {{"FILES\\ONE", "1"}, {"FILES\\TWO", "2"}, {"FILES\\SIX", "6"}}));
  dir.Write("MORE.LST", test_support::DirListFileBytes(
                            {{"FILES\\FOUR", "4"}, {"FILES\\FIVE", "5"}, {"FILES\\ONE", "1"}}));
  for (const std::string name : {"ONE", "TWO", "SIX", "FOUR", "FIVE"}) {
    dir.Write("FILES/" + name, "listing\r\n");
    dir.Write("FILES/" + name + ".BAK", "listing\r\n");
    dir.Write("FILES/TRELK/" + name + ".TKL", "header\r\n");
  }
  dir.Write("CONF.TKL", "XX");
  PosixDisk posix;
  StatCountingDisk counting(posix);
  const FileSystem here(counting, DriveMap{}, dir.path());
  PlanInputs inputs;
  inputs.config_file_name = "TRELK.CNF";
  inputs.selection_file_name = "CONF.TKL";
  const BoardPlan plan = ReadBoardPlan(here, config, std::move(inputs));

  ASSERT_EQ(plan.conferences.size(), 2u);
  for (const ConferencePlan& conference : plan.conferences) {
    ASSERT_EQ(conference.directories.size(), 3u);
    for (const DirectoryPlan& directory : conference.directories) {
      SCOPED_TRACE(directory.listing_field());
      const PlannedFile folder = directory.header_folder();
      EXPECT_EQ(folder.host_path, dir.Path("FILES/TRELK"));
      EXPECT_TRUE(folder.info.is_directory);
      const PlannedFile header = directory.header();
      EXPECT_EQ(header.host_path,
                dir.Path("FILES/TRELK/" + HostNameOf(directory.listing().host_path) + ".TKL"));
      EXPECT_TRUE(header.exists());
    }
  }
  // The folder once for each conference, each listing and HeaderFile once.
  EXPECT_EQ(counting.stats[dir.Path("FILES/TRELK")], 2);
  EXPECT_EQ(counting.stats[dir.Path("FILES/ONE")], 1);
  EXPECT_EQ(counting.stats[dir.Path("FILES/TRELK/ONE.TKL")], 1);
  EXPECT_EQ(counting.stats[dir.Path("FILES/TRELK/FIVE.TKL")], 1);
  // Nothing is written while the plan is read: the folders' changes are
  // read at most once, not at each directory.
  EXPECT_LE(counting.count(DiskOp::kReadNameChanges), 1);
}

TEST_F(BoardPlanTest, ALongSelectionFileHoldsNothingPastTheTable) {
  config.recent_uploads = config.private_uploads = 'N';
  dir.Write("CNAMES.TKL",
            test_support::ConferenceRecordBytes({"MAIN", "", "", "MAIN.TXT", "M.LST"}));
  dir.Write("M.LST", test_support::DirListFileBytes({{"ONE", "One"}}));
  const BoardPlan plan = Read("X" + std::string(100000, 'X'));
  EXPECT_EQ(plan.selected, 100001);
  EXPECT_EQ(plan.table_records, 1);
  ASSERT_EQ(plan.conferences.size(), 1u);
  EXPECT_EQ(plan.conferences[0].directories.size(), 1u);
}

TEST_F(BoardPlanTest, APlanStillHoldsUntilARecordFileOrAnOutputOfEveryRunChanges) {
  config.make_bulletin = 'Y';
  config.bulletin_path = "BULLETIN.TXT";
  config.recent_uploads = config.private_uploads = 'N';
  struct Case {
    const char* what;
    std::function<void(TempDir&)> change;  // between the plan and the lock
    bool holds;
  };
  const auto replace = [](TempDir& d, const char* name, const std::string& text) {
    d.Write(std::string(name) + ".NEW", text);
    std::filesystem::rename(d.Path(std::string(name) + ".NEW"), d.Path(name));
  };
  const std::vector<Case> cases = {
      {"nothing", [](TempDir&) {}, true},
      {"a listing rewritten (the run checks each itself)",
       [](TempDir& d) { d.Write("FILES/ONE", "listing, longer now\r\n"); }, true},
      {"the configuration rewritten", [](TempDir& d) { d.Write("TRELK.CNF", "longer record"); },
       false},
      {"the conference table replaced",
       [&](TempDir& d) {
         replace(d, "CNAMES.TKL",
                 test_support::ConferenceRecordBytes({"MAIN", "", "", "MAIN.TXT", "MAIN.LST"}));
       },
       false},
      {"the master listing replaced by another run",
       [&](TempDir& d) { replace(d, "ALLFILES.TXT", "joined\r\n"); }, false},
      {"the Bulletin made by another run", [](TempDir& d) { d.Write("BULLETIN.TXT", "b\r\n"); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    board.Write("TRELK.CNF", "record");
    board.Write("CNAMES.TKL",
                test_support::ConferenceRecordBytes({"MAIN", "", "", "MAIN.TXT", "MAIN.LST"}));
    board.Write("MAIN.LST", test_support::DirListFileBytes({{"FILES\\ONE", "One"}}));
    board.Write("FILES/ONE", "listing\r\n");
    board.Write("ALLFILES.TXT", "joined\r\n");
    board.Write("CONF.TKL", "X");
    const FileSystem here(disk, DriveMap{}, board.path());
    PlanInputs inputs;
    inputs.config_file_name = "TRELK.CNF";
    inputs.selection_file_name = "CONF.TKL";
    const BoardPlan plan = ReadBoardPlan(here, config, std::move(inputs));
    ASSERT_TRUE(plan.config_file.exists());
    ASSERT_TRUE(plan.bulletin.missing);
    c.change(board);
    EXPECT_EQ(PlanStillHolds(here, plan), c.holds);
  }
}

}  // namespace
}  // namespace trelk
