// trelk --dry-run against the real run: on generated boards, some of which
// stop half way, the dry run's list of changes is exactly the difference
// between the tree before and after a real run of the same board, and the
// dry run leaves the tree byte for byte and date for date as it was.
#include "run/dry_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/large_board.h"
#include "support/process.h"
#include "support/reliability_harness.h"

namespace trelk {
namespace {

namespace fs = std::filesystem;
using test_support::BoardDisk;
using test_support::RecordingOutput;
using test_support::TempDir;
using test_support::Tree;

// Every entry under root with its bytes (files) and modification time.
std::map<std::string, std::string> Dated(const std::string& root) {
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string value = std::to_string(entry.last_write_time().time_since_epoch().count());
    if (entry.is_regular_file()) value += ":" + test_support::ReadHostFile(entry.path().string());
    state[fs::relative(entry.path(), root).generic_string()] = value;
  }
  return state;
}

struct Expected {
  std::map<std::string, std::string> verbs;  // relative path -> "create", "delete", "change"
};

// What a real run changes: relative path -> its kind of change. The board's
// lock file, which a real run makes and a dry run never does, is left out.
std::map<std::string, std::string> Difference(const Tree& before, const Tree& after) {
  std::map<std::string, std::string> changes;
  for (const auto& [path, bytes] : after) {
    const auto it = before.find(path);
    if (it == before.end()) {
      changes[path] = "create";
    } else if (it->second != bytes) {
      changes[path] = "change";
    }
  }
  for (const auto& [path, bytes] : before) {
    if (after.find(path) == after.end()) changes[path] = "delete";
  }
  for (auto it = changes.begin(); it != changes.end();) {
    const bool lock = it->first.ends_with("TRELK.LCK") && it->second == "create";
    it = lock ? changes.erase(it) : std::next(it);
  }
  return changes;
}

// The dry run's list in the same terms (a backup told on its listing's line
// is a change of its own).
std::map<std::string, std::string> Listed(const std::string& root,
                                          const std::vector<PlannedChange>& changes,
                                          const Tree& before) {
  std::map<std::string, std::string> listed;
  const auto relative = [&](const std::string& host) {
    return fs::relative(host, root).generic_string();
  };
  for (const PlannedChange& c : changes) {
    const std::string path = relative(c.host_path);
    EXPECT_EQ(listed.count(path), 0u) << path << " listed twice";
    listed[path] = c.verb == "create" || c.verb == "delete" ? c.verb : "change";
    if (!c.backup.empty()) {
      const std::string backup = fs::path(path).parent_path().append(c.backup).generic_string();
      listed[backup] = before.count(backup) != 0 ? "change" : "create";
    }
  }
  return listed;
}

// A board of the tests' generators, varied by the seed: the sample board
// (backups kept or not, one night run already done), or the large board;
// some made to stop part way (a listing that starts with Ctrl-Z, a
// DirectoryListFile in a missing folder).
void WriteVariedBoard(const TempDir& dir, std::mt19937& random, DriveMap* drives) {
  const int kind = static_cast<int>(random() % 3);
  if (kind == 2) {
    test_support::WriteLargeBoard(dir);
  } else {
    test_support::WriteSampleBoard(dir, random() % 2 == 0);
  }
  drives->Set('C', dir.path());
  switch (random() % 5) {
    case 0: {  // a night after a first run, the night before
      BoardDisk disk(dir.Path("BBS"));
      ClockReading night_before = test_support::TestMoment();
      night_before.day -= 1;
      FixedClock clock(night_before);
      RecordingOutput output;
      RunBoard(RunOptions{*drives, ""}, disk, clock, output, nullptr);
      break;
    }
    case 1:  // stops at a listing that holds no line
      dir.Write(kind == 2 ? "AREA2/DIR5.TXT" : "GAMES/ARCADE.TXT", "\x1A more");
      break;
    case 2: {  // stops at a DirectoryListFile that cannot be made
      std::string table = test_support::ReadHostFile(dir.Path("BBS/CNAMES.TKL"));
      const std::string missing = test_support::Field("C:\\NOWHERE\\DIRS.TXT", 28);
      table.replace(kConferenceRecordSize + 69, 28, missing);
      dir.Write("BBS/CNAMES.TKL", table);
      break;
    }
    default:
      break;
  }
}

TEST(DryRun, ListsExactlyWhatTheRealRunChangesAndTouchesNothing) {
  const long boards = test_support::EnvNumber("TRELK_DRY_RUN_BOARDS", 24);
  for (long seed = 1; seed <= boards; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    TempDir dry, real, scratch;
    DriveMap dry_drives, real_drives;
    WriteVariedBoard(dry, random, &dry_drives);
    test_support::CopyTree(dry.path(), real.path());
    real_drives.Set('C', real.path());
    const auto untouched = Dated(dry.path());
    const Tree before = test_support::SnapshotTree(dry.path());

    BoardDisk dry_disk(dry.Path("BBS"));
    FixedClock clock(test_support::TestMoment());
    RecordingOutput dry_output;
    const DryRunOutcome outcome = DryRunBoard(RunOptions{dry_drives, ""}, dry_disk, clock,
                                              dry_output, scratch.path(), nullptr);
    EXPECT_EQ(Dated(dry.path()), untouched);

    BoardDisk real_disk(real.Path("BBS"));
    FixedClock real_clock(test_support::TestMoment());
    RecordingOutput real_output;
    const int status =
        RunBoard(RunOptions{real_drives, ""}, real_disk, real_clock, real_output, nullptr);
    EXPECT_EQ(outcome.status, status);
    // The same report, if it stops.
    const auto shown = [](std::vector<std::string> lines, const std::string& root) {
      for (std::string& line : lines) {
        for (std::size_t at; (at = line.find(root)) != std::string::npos;)
          line.replace(at, root.size(), "ROOT");
      }
      return lines;
    };
    EXPECT_EQ(shown(dry_output.final_lines, dry.path()),
              shown(real_output.final_lines, real.path()));

    const auto truth = Difference(before, test_support::SnapshotTree(real.path()));
    const auto listed = Listed(dry.path(), outcome.changes, before);
    for (const auto& [path, verb] : truth) {
      const auto it = listed.find(path);
      EXPECT_TRUE(it != listed.end() && it->second == verb)
          << verb << " " << path << " not listed so";
    }
    for (const auto& [path, verb] : listed) {
      EXPECT_EQ(truth.count(path), 1u) << verb << " " << path << " listed, yet the run leaves it";
    }
    EXPECT_FALSE(truth.empty());
  }
}

// The generator of the benchmarks, at small sizes and several seeds.
TEST(DryRun, AgreesWithTheRealRunOnTheBenchmarksBoards) {
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  for (int seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dry, real, scratch;
    const std::string script = std::string(TRELK_SOURCE_DIR) + "/bench/make_board.py";
    const std::string command = "python3 '" + script + "' '" + dry.Path("board") +
                                "' --conferences 3 --dirs 4 --lines 40 --seed " +
                                std::to_string(seed) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    test_support::CopyTree(dry.path(), real.path());
    const auto untouched = Dated(dry.path());
    const Tree before = test_support::SnapshotTree(dry.path());

    BoardDisk dry_disk(dry.Path("board"));
    FixedClock clock(test_support::TestMoment());
    RecordingOutput output;
    const DryRunOutcome outcome =
        DryRunBoard(RunOptions{{}, ""}, dry_disk, clock, output, scratch.path(), nullptr);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(Dated(dry.path()), untouched);

    BoardDisk real_disk(real.Path("board"));
    FixedClock real_clock(test_support::TestMoment());
    RecordingOutput real_output;
    ASSERT_EQ(RunBoard(RunOptions{{}, ""}, real_disk, real_clock, real_output, nullptr), 0);
    EXPECT_EQ(Listed(dry.path(), outcome.changes, before),
              Difference(before, test_support::SnapshotTree(real.path())));
  }
}

}  // namespace
}  // namespace trelk
