// A whole run on a small board built from the input (board_input.h gives the
// board and the input format): the configuration, the selection file, the
// conference table, two directory list files, five listings, the
// MasterListing's head file and the command-line tail.
//
// Properties beyond "no crash, no sanitizer report, no hang":
//  - the run ends with exit status 0 (completed) or 1 (abort report), and
//    shows its end exactly once, as a failure exactly when it aborted;
//  - no temporary file of a replaced file is left behind;
//  - the record files are not written, and a listing without a file line is
//    left as it was (BrokenGuarantees).
//
// TRELK_FUZZ_SHOW=1 (when replaying one input) shows the run's end and the
// tree it left.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "board_input.h"
#include "fuzz_support.h"

namespace trelk::fuzz {
namespace {

void Show(const BoardOutcome& outcome, const std::string& root) {
  namespace stdfs = std::filesystem;
  std::fprintf(stderr, "status %d\n", outcome.status);
  for (const std::string& line : outcome.output.end_lines) {
    std::fprintf(stderr, "| %s\n", line.c_str());
  }
  std::error_code ec;
  for (auto it = stdfs::recursive_directory_iterator(root, ec);
       !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec)) {
    std::fprintf(stderr, "  %s %lld\n", stdfs::relative(it->path(), root).c_str(),
                 it->is_regular_file() ? static_cast<long long>(it->file_size()) : -1LL);
  }
}

void RunOne(std::string_view input) {
  const ScratchDir& scratch = ScratchDir::Get();
  scratch.Clear();
  BoardOutcome outcome;
  RunInputBoard(scratch.path(), input, outcome);
  if (std::getenv("TRELK_FUZZ_SHOW") != nullptr) Show(outcome, scratch.path());

  Check(outcome.status == kExitCompleted || outcome.status == kExitAborted, "exit status 0 or 1");
  Check(outcome.output.finishes == 1, "the run shows its end once");
  Check(outcome.output.failed == (outcome.status == kExitAborted),
        "an aborted run shows a failure");
  if (!outcome.temporary_left.empty()) {
    std::fprintf(stderr, "left behind: %s\n", outcome.temporary_left.c_str());
  }
  Check(outcome.temporary_left.empty(), "no temporary file is left behind");
  const std::vector<std::string> broken = BrokenGuarantees(scratch.path(), input);
  for (const std::string& line : broken) std::fprintf(stderr, "broken: %s\n", line.c_str());
  Check(broken.empty(), "the promises about the board's files hold");
}

}  // namespace
}  // namespace trelk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trelk::fuzz::RunOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
