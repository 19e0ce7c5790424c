// The built program on the large board with --summary, stopped by SIGTERM
// and SIGINT part way through: the summary is written after the abort
// report, whole, with the interrupt's failure (code 255) and the
// directories done until then.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "support/large_board.h"

namespace trelk {
namespace {

using Json = nlohmann::json;
using test_support::BoardLayout;
using test_support::Ending;
using test_support::TempDir;
using Clock = std::chrono::steady_clock;

void ExpectJsonToolAccepts(const std::string& path) {
  const auto result = test_support::RunProgram(
      "/bin/sh", {"-c", "exec python3 -m json.tool \"$0\" >/dev/null", path}, "/");
  if (result.exit_status != 127) {
    EXPECT_EQ(result.exit_status, 0) << result.err;
  }
}

TEST(SummaryInterrupted, SignalMidRunWritesTheSummaryWithTheInterrupt) {
  TempDir pristine;
  test_support::WriteLargeBoard(pristine);
  const BoardLayout layout;

  Clock::duration run_time{};
  {
    TempDir clean, out;
    test_support::CopyTree(pristine.path(), clean.path());
    const auto start = Clock::now();
    const Ending ending = test_support::Wait(
        test_support::Start(clean.path(), layout, {"--summary", out.Path("s.json")}));
    run_time = Clock::now() - start;
    ASSERT_EQ(ending.exit_status, 0);
    ASSERT_EQ(Json::parse(test_support::ReadHostFile(out.Path("s.json")))["exit_status"], 0);
  }

  for (const int signo : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signo);
    // Half way through; a run that ended first is tried again earlier, one
    // that the signal met before its handlers were up, later.
    double at = 0.5;
    bool interrupted = false;
    for (int attempt = 0; attempt < 10 && !interrupted; ++attempt) {
      TempDir work, out;
      test_support::CopyTree(pristine.path(), work.path());
      const std::string path = out.Path("s.json");
      const pid_t pid = test_support::Start(work.path(), layout, {"--summary", path});
      std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(run_time * at));
      ::kill(pid, signo);
      const Ending ending = test_support::Wait(pid);
      if (ending.signal != 0) {
        at *= 1.5;
        continue;
      }
      const std::string text = test_support::ReadHostFile(path);
      ASSERT_FALSE(text.empty());
      ExpectJsonToolAccepts(path);
      const Json summary = Json::parse(text);
      if (ending.exit_status == 0) {
        EXPECT_EQ(summary["exit_status"], 0);
        at *= 0.5;
        continue;
      }
      interrupted = true;
      EXPECT_EQ(ending.exit_status, 1);
      EXPECT_EQ(summary["exit_status"], 1);
      EXPECT_EQ(summary["failure"]["code"], 255);
      EXPECT_EQ(summary["failure"]["message"], "stopped by signal " + std::to_string(signo));
      // Every directory recorded was finished: a counted one has its
      // HeaderFile, and every output named is there at its size.
      for (const Json& conference : summary["conferences"]) {
        for (const Json& d : conference["directories"]) {
          if (d["state"] == "counted") {
            EXPECT_GT(d["online"]["files"], 0) << d["listing"];
          }
        }
      }
      for (const Json& output : summary["outputs"]) {
        const std::string host = output["host_path"].get<std::string>();
        EXPECT_EQ(output["size"], test_support::ReadHostFile(host).size()) << host;
      }
      // No temporary of the summary is left beside it.
      std::size_t entries = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out.path())) {
        ++entries;
      }
      EXPECT_EQ(entries, 1u);
    }
    EXPECT_TRUE(interrupted) << "no signal landed in the middle of a run";
  }
}

// The summary's work files are unlinked as soon as they are open (each
// twice, to write and to read): a run killed outright while it holds them
// leaves none behind (its record's temporary, when the kill meets the
// record being written, is another matter, as for every temporary).
TEST(SummaryInterrupted, KilledRunLeavesNoWorkFile) {
  TempDir pristine;
  test_support::WriteLargeBoard(pristine);
  bool killed = false;
  for (int attempt = 0; attempt < 10 && !killed; ++attempt) {
    TempDir work, out;
    test_support::CopyTree(pristine.path(), work.path());
    const pid_t pid =
        test_support::Start(work.path(), BoardLayout{}, {"--summary", out.Path("s.json")});
    // Until the run holds its work files, each open twice and its name gone
    // (a run that never unlinked them would never get here).
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    int unlinked = 0;
    for (int tries = 0; tries < 5000 && unlinked < 4; ++tries) {
      unlinked = 0;
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.find(".s.json.trelk-spool-") != std::string::npos &&
            target.find(" (deleted)") != std::string::npos) {
          ++unlinked;
        }
      }
      if (unlinked < 4) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, SIGKILL);
    const Ending ending = test_support::Wait(pid);
    if (unlinked < 4 || ending.signal != SIGKILL) continue;  // ended first: again
    killed = true;
    for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
      EXPECT_EQ(entry.path().filename().string().find("trelk-spool-"), std::string::npos)
          << entry.path();
    }
  }
  EXPECT_TRUE(killed) << "no kill landed while the run held its work files";
}

}  // namespace
}  // namespace trelk
