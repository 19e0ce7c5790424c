// Where the screen model is shown: a terminal (alternate screen, only changed
// cells sent, paced), or nothing while the run works (cron, pipes) with the
// closing line on stdout and the abort report on stderr.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fsys/clock.h"
#include "screen/screen_model.h"

namespace trelk {

class ScreenOutput {
 public:
  virtual ~ScreenOutput() = default;
  // The run starts drawing (a terminal switches to its alternate screen).
  virtual void Begin() {}
  // The model changed; an output may defer sending it (pacing).
  virtual void Update(const ScreenModel& /*model*/) {}
  // The run is over. lines (code page 437) are the closing line or the abort
  // report; they stay readable after the program ends. Restores the terminal.
  virtual void Finish(const std::vector<std::string>& lines, bool failed) = 0;
  // Restores the terminal without showing anything (signal path); must be
  // safe to call more than once.
  virtual void Restore() noexcept {}
};

struct ScreenOptions {
  bool quiet = false;        // a successful run prints nothing
  bool force_plain = false;  // never draw, even on a terminal
};

// The terminal output when standard output is a terminal of at least 80x25,
// else the plain output.
std::unique_ptr<ScreenOutput> MakeScreenOutput(const ScreenOptions& options, Clock& clock);

// Plain output writing to the given descriptors (tests use pipes/files).
std::unique_ptr<ScreenOutput> MakePlainOutput(bool quiet, int out_fd, int err_fd);

// Code page 437 bytes as UTF-8 (control codes below 32 as their glyphs).
std::string Cp437ToUtf8(std::string_view text);

}  // namespace trelk
