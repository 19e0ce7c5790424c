// A configuration record cut short: the options its missing bytes turn off
// stay off, as ever, but --check names them, and so does the run, in one
// line on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

TEST(ShortConfigRun, CheckAndTheRunNameTheOptionsTurnedOff) {
  TempDir dir;
  std::filesystem::copy(std::string(TRELK_SOURCE_DIR) + "/examples/board", dir.path(),
                        std::filesystem::copy_options::recursive);
  // The sample's record asks for the master listing (byte 152); 150 bytes
  // end before it.
  const std::string whole = dir.Read("BBS/TRELK.CNF");
  ASSERT_EQ(whole.size(), 214u);
  ASSERT_EQ(whole[152], 'Y');
  dir.Write("BBS/TRELK.CNF", whole.substr(0, 150));
  const std::string line =
      "trelk: TRELK.CNF is 150 bytes, not the 214 of a configuration record: the bytes it lacks "
      "read as zero, which turns off MakeAllFiles, and sets colour pairs 1 to 8 and 13 to 19 to "
      "0\n";
  const auto trelk = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--drive", "C:=" + dir.path()});
    return test_support::RunProgram(test_support::BuiltProgram("trelk"), args, dir.Path("BBS"));
  };

  const auto check = trelk({"--check"});
  EXPECT_EQ(check.exit_status, 1);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err, line);

  // The run goes on with the option off, and says so even with --quiet.
  const auto run = trelk({"--quiet"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, line);
  EXPECT_FALSE(dir.Exists("BBS/ALLFILES.TXT"));
  EXPECT_TRUE(dir.Exists("BBS/BULLETIN.TXT"));
}

}  // namespace
}  // namespace trelk
