// trelk --dry-run as a sysop runs it: the README's own words on the sample
// board, a lock another run holds, and the record of --summary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/process.h"
#include "support/readme.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

// Copies the contents of examples/board, not the folder itself, so BBS and FILES land directly
// under dir and the runs work on a throwaway copy.
void CopySampleBoard(const TempDir& dir) {
  std::filesystem::copy(std::filesystem::path(TRELK_SOURCE_DIR) / "examples" / "board", dir.path(),
                        std::filesystem::copy_options::recursive);
}

// Maps drive C: to the copy's root and starts in BBS, so a board path such as C:\FILES\UPLOADS
// resolves inside dir; more goes after the fixed arguments.
test_support::ProgramResult DryRun(const TempDir& dir, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--drive", "C:=" + dir.path(), "--dry-run"};
  args.insert(args.end(), more.begin(), more.end());
  return test_support::RunProgram(test_support::BuiltProgram("trelk"), args, dir.Path("BBS"));
}

TEST(DryRunProgram, TheSampleBoardGivesTheReadmesOwnWords) {
  const std::string expected = test_support::ReadmeExample("<!-- dry run of the sample board");
  // Without this, an empty example would match a run that printed nothing.
  ASSERT_FALSE(expected.empty());

  TempDir dir;
  CopySampleBoard(dir);
  const auto result = DryRun(dir);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, expected);
  EXPECT_FALSE(dir.Exists("BBS/ALLFILES.TXT"));
  EXPECT_FALSE(dir.Exists("BBS/TRELK.LCK"));
}

TEST(DryRunProgram, ALockAnotherRunHoldsIsHonoured) {
  TempDir dir;
  CopySampleBoard(dir);
  // The file has to exist first: open below has no O_CREAT.
  dir.Write("BBS/TRELK.LCK", "");
  const int fd = ::open(dir.Path("BBS/TRELK.LCK").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The lock lasts while fd stays open, so fd is closed only after DryRun returns.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const auto result = DryRun(dir);
  ::close(fd);
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_NE(result.err.find("another run is working on this board"), std::string::npos);
  EXPECT_EQ(result.out, "");
}

TEST(DryRunProgram, TheRecordHoldsTheChanges) {
  TempDir dir;
  CopySampleBoard(dir);
  const auto result = DryRun(dir, {"--summary", dir.Path("run.json")});
  // Stops here on failure, since parsing a missing or incomplete record would throw.
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto record = nlohmann::json::parse(dir.Read("run.json"));
  EXPECT_EQ(record["exit_status"], 0);
  const auto& changes = record["changes"];
  ASSERT_FALSE(changes.empty());
  // Looks for one entry wherever it stands in the list; backup holds a bare file name, while path
  // is a full board path.
  bool rewrite = false;
  for (const auto& change : changes) {
    if (change["change"] == "rewrite" && change["path"] == "C:\\FILES\\UPLOADS\\MAIN.UPL") {
      rewrite = change["backup"] == "MAIN.UPL.BAK";
    }
  }
  EXPECT_TRUE(rewrite) << changes.dump(1);
  EXPECT_FALSE(dir.Exists("BBS/ALLFILES.TXT"));
}

}  // namespace
}  // namespace trelk
