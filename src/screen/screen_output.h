// Where the screen model is shown: a terminal (alternate screen, only changed
// cells sent, paced), or nothing while the run works (cron, pipes) with the
// closing line on stdout and the abort report on stderr.
//
// The terminal output needs a terminal of at least 80 columns and 25 rows:
// the status screen's frames and counters sit at fixed cells up to column 76
// and row 21, and a cut-off or wrapped screen would mislead. A smaller
// terminal gets the plain output instead: nothing while the run works, then
// the closing line or the abort report as text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fsys/clock.h"
#include "screen/screen_model.h"
#include "screen/standard_streams.h"

namespace trelk {

class ScreenOutput {
 public:
  virtual ~ScreenOutput() = default;
  // The run starts drawing (a terminal switches to its alternate screen).
  // Calls after the first do nothing.
  virtual void Begin() {}
  // The model changed; an output may defer sending it (pacing, a terminal
  // that has not taken the last frame). A deferred change goes out with a
  // later Update or Flush.
  virtual void Update(const ScreenModel& /*model*/) {}
  // Whether an Update now would send a frame; the status screen holds back
  // per-line changes while it is false.
  virtual bool FrameDue() { return true; }
  // False for an output that never sends a frame while the run works: the
  // status screen then asks FrameDue nothing per line.
  virtual bool SendsFrames() const { return true; }
  // The model changed and should be shown as soon as the pacing allows: a
  // long stretch without screen calls (a listing being scanned) may follow.
  // A change held back goes out with a later call, at the latest with
  // Finish.
  virtual void Flush(const ScreenModel& model) { Update(model); }
  // The run is over. lines (code page 437) are the closing line or the abort
  // report; they stay readable after the program ends. Restores the terminal.
  virtual void Finish(const std::vector<std::string>& lines, bool failed) = 0;
  // Restores the terminal without showing anything (signal path); must be
  // safe to call more than once.
  virtual void Restore() noexcept {}
  // Why writing Finish's lines failed, if it did.
  virtual StreamErrors FinishErrors() const { return {}; }
};

struct ScreenOptions {
  bool quiet = false;        // a successful run prints nothing
  bool force_plain = false;  // never draw, even on a terminal
  bool colours = true;       // false: the terminal output draws without colours
};

// The terminal output when standard output is a terminal of at least 80x25,
// else the plain output.
std::unique_ptr<ScreenOutput> MakeScreenOutput(const ScreenOptions& options, Clock& clock);
// The same choice for the given descriptors (tests use pseudo-terminals).
std::unique_ptr<ScreenOutput> MakeScreenOutput(const ScreenOptions& options, Clock& clock,
                                               int out_fd, int err_fd);

// Plain output writing to the given descriptors (tests use pipes/files).
std::unique_ptr<ScreenOutput> MakePlainOutput(bool quiet, int out_fd, int err_fd);

// The terminal output on out_fd, whatever it is: the model drawn on the
// alternate screen at most about 30 times a second whatever changed (clock
// paces it), changed cells only, each frame in one write. The first frame
// is written whole (only a terminal whose output is stopped does not take it
// at once); after it, writing never holds the run back: while the terminal
// has not taken the last frame the changes merge, and only the newest state
// is sent when it can take more. The last frame, the terminal's restore and
// then the closing line on out_fd (unless quiet) or the abort report on
// err_fd, on the normal screen, are always written whole, but for a run
// that a signal stopped: from the first write after the signal these writes
// share 0.4 s, and what the terminal does not take by then is dropped (so
// does the plain output with its lines). While it is up,
// Ctrl-Z stops the process with the terminal in its normal state,
// and after continuing or a change of the terminal's size the next frame
// sends every cell. Without colours the cells go out in the terminal's
// default colours, without any colour sequence.
std::unique_ptr<ScreenOutput> MakeTerminalOutput(bool quiet, int out_fd, int err_fd, Clock& clock,
                                                 bool colours = true);

// Writes what fd takes of bytes within ms milliseconds, dropping the rest
// (a terminal stopped with Ctrl-S, a pipe nobody reads): for what a run a
// signal stopped still has to say. 0, or the errno (ETIMEDOUT for bytes
// dropped).
int WriteWithin(int fd, std::string_view bytes, std::int64_t ms) noexcept;

// Code page 437 bytes as UTF-8 (control codes below 32 as their glyphs).
std::string Cp437ToUtf8(std::string_view text);

}  // namespace trelk
