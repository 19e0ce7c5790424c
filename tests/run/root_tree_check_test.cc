// The examination of a root run's tree over its plan: each path examined
// once though several conferences name it, and a folder at fault told for
// the first path that meets it, as before.
#include "run/root_tree_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fsys/disk.h"
#include "fsys/file_system.h"
#include "plan/planned_paths.h"
#include "support/board.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

// A board that had its first run, but for FILES\TWO (new, without its
// header file and backup): three conferences, each naming FILES\ONE, and
// the Bulletin to be made in OUT\PUB.
class RootTreeCheckTest : public ::testing::Test {
 protected:
  RootTreeCheckTest() {
    dir.Write("TRELK.CNF", "record");
    dir.Write("CNAMES.TKL",
              test_support::ConferenceRecordBytes({"MAIN", "", "", "MAIN.TXT", "MAIN.LST"}) +
                  test_support::ConferenceRecordBytes({"GAMES", "", "", "GAMES.TXT", "GAMES.LST"}) +
                  test_support::ConferenceRecordBytes({"MORE", "", "", "MORE.TXT", "MORE.LST"}));
    dir.Write("MAIN.LST", test_support::DirListFileBytes({{"FILES\\ONE", "One"}}));
    dir.Write("GAMES.LST",
              test_support::DirListFileBytes({{"FILES\\ONE", "Again"}, {"FILES\\TWO", "Two"}}));
    dir.Write("MORE.LST", test_support::DirListFileBytes({{"FILES\\ONE", "Once more"}}));
    dir.Write("FILES/ONE", "listing\r\n");
    dir.Write("FILES/ONE.BAK", "listing\r\n");
    dir.Write("FILES/TRELK/ONE.TKL", "header\r\n");
    dir.Write("FILES/TWO", "listing\r\n");
    dir.MakeDir("OUT/PUB");
    dir.Write("CONF.TKL", "XXX");
    config.recent_uploads = config.private_uploads = 'N';
    config.make_bulletin = 'Y';
    config.bulletin_path = "OUT\\PUB\\BULLETIN.TXT";
    PlanInputs inputs;
    inputs.config_file_name = "TRELK.CNF";
    inputs.selection_file_name = "CONF.TKL";
    plan = ReadBoardPlan(fs, config, std::move(inputs));
  }

  TempDir dir;
  PosixDisk disk;
  FileSystem fs{disk, DriveMap{}, dir.path()};
  Configuration config;
  BoardPlan plan;
};

// A folder at fault for the examination: the path itself or one on its way.
FolderTrust AtFault(const std::string& folder, const std::string& path) {
  FolderTrust trust;
  trust.fault = FolderTrust::Fault::kOwnedByOther;
  trust.folder = folder;
  trust.above = folder != path;
  trust.uid = 65534;
  trust.owner = "nobody";
  return trust;
}

TEST_F(RootTreeCheckTest, EachPathExaminedOnceThoughSeveralConferencesNameIt) {
  std::map<std::string, int> examined;
  const std::string problem =
      CheckPlannedPathsForRoot(plan, dir.path(), [&](const std::string& path) {
        ++examined[path];
        return FolderTrust{};
      });
  EXPECT_EQ(problem, "");
  // The walk names FILES\ONE's four paths three times and FILES\TRELK four
  // times; each distinct path is examined once.
  std::map<std::string, int> named;
  VisitPlannedPaths(plan, dir.path(), [&](const std::string& path) { return ++named[path], true; });
  EXPECT_EQ(named[dir.Path("FILES/ONE")], 3);
  EXPECT_EQ(named[dir.Path("FILES/TRELK")], 4);
  ASSERT_EQ(examined.size(), named.size());
  for (const auto& [path, count] : named) {
    EXPECT_EQ(examined[path], 1) << path;
  }
  for (const char* path : {"FILES/TWO.BAK", "FILES/TRELK/TWO.TKL", "OUT/PUB/BULLETIN.TXT"}) {
    EXPECT_EQ(examined[dir.Path(path)], 1) << path;
  }
}

TEST_F(RootTreeCheckTest, AFolderAtFaultStopsTheWalkAtTheFirstPathThatMeetsIt) {
  struct Case {
    const char* name;
    const char* hostile;  // the folder at fault, under the board
    const char* first;    // the first path of the walk it stops
  };
  const std::vector<Case> cases = {
      {"the folder of a listing three conferences name", "FILES", "FILES/ONE"},
      {"the TRELK folder of a directory named again", "FILES/TRELK", "FILES/TRELK"},
      {"a folder above the one the Bulletin is to be made in", "OUT", "OUT/PUB/BULLETIN.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string hostile = dir.Path(c.hostile);
    const auto examine = [&](const std::string& path) {
      const bool under = path == hostile || path.rfind(hostile + "/", 0) == 0;
      return under ? AtFault(hostile, path) : FolderTrust{};
    };
    std::vector<std::string> examined;
    const std::string problem =
        CheckPlannedPathsForRoot(plan, dir.path(), [&](const std::string& path) {
          examined.push_back(path);
          return examine(path);
        });
    const std::string first = dir.Path(c.first);
    EXPECT_EQ(problem, UntrustedFolderText(examine(first), first));
    ASSERT_FALSE(examined.empty());
    EXPECT_EQ(examined.back(), first);
  }
}

TEST_F(RootTreeCheckTest, OnTheRealTreeTheLineIsTheFirstPathsOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the tree is given to another user";
  for (const char* folder : {"", "FILES", "FILES/TRELK", "OUT", "OUT/PUB"}) {
    ASSERT_EQ(::chmod((folder[0] == '\0' ? dir.path() : dir.Path(folder)).c_str(), 0755), 0);
  }
  EXPECT_EQ(CheckTreeForRoot(&plan, "", dir.path()), "");
  struct Case {
    const char* name;
    const char* given;  // the folder given to nobody
    const char* first;  // the first path of the walk it stops
  };
  for (const Case& c :
       std::vector<Case>{{"a shared listing's folder", "FILES", "FILES/ONE"},
                         {"above a file to be made", "OUT", "OUT/PUB/BULLETIN.TXT"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chown(dir.Path(c.given).c_str(), 65534, 65534), 0);
    const std::string first = dir.Path(c.first);
    const std::string line = CheckTreeForRoot(&plan, "", dir.path());
    EXPECT_EQ(line, UntrustedFolderText(ExamineFolderForRoot(first), first));
    EXPECT_NE(line.find(dir.Path(c.given) + " "), std::string::npos) << line;
    ASSERT_EQ(::chown(dir.Path(c.given).c_str(), 0, 0), 0);
  }
}

}  // namespace
}  // namespace trelk
