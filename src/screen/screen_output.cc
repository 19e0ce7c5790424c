#include "screen/screen_output.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/cp437.h"
#include "fsys/interrupt.h"

namespace trelk {

namespace {

// Minimum time between two paced frames: about 30 frames a second.
constexpr std::int64_t kFrameIntervalMs = 33;

// Back to the terminal's normal state: end of a synchronised update, default
// attributes, line wrapping on, cursor shown, normal screen. The same bytes
// serve the emergency exit of a second interrupt, so they are a constant that
// outlives every handler. Safe to send after a frame cut off anywhere: ESC
// starts a new sequence.
constexpr char kRestoreSequence[] = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Alternate screen, cursor hidden, no line wrapping (a cell written in column
// 80 of row 25 must not scroll the screen).
constexpr std::string_view kEnterSequence = "\x1b[?1049h\x1b[?25l\x1b[?7l";

// Terminals that know it draw a frame at once instead of cell by cell; the
// others ignore the mode.
constexpr std::string_view kFrameStart = "\x1b[?2026h";
constexpr std::string_view kFrameEnd = "\x1b[?2026l";

// Screen writes stop the run for no failure: a terminal that went away
// (hang-up, closed pipe) only means nobody is watching. The closing line and
// the abort report are the run's result, so their writes tell (errno, or 0).
int WriteAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Ctrl-Z, `fg` and a resized terminal while the status screen is up. The
// process stops with the terminal in its normal state, so the shell is
// usable; when it goes on (SIGCONT) or the terminal changes size (SIGWINCH)
// the next frame redraws every cell. This is process state shared with the
// handlers, like the interrupt request: the terminal descriptor of the
// output that is up (-1 for none), and whether a full redraw is due.
std::atomic<int> g_terminal_fd{-1};
volatile std::sig_atomic_t g_redraw = 0;

extern "C" void OnTerminalStop(int signo) {
  const int saved_errno = errno;
  const int fd = g_terminal_fd.load();
  if (fd >= 0) WriteAll(fd, std::string_view(kRestoreSequence, sizeof kRestoreSequence - 1));
  // Stop as the signal would without this handler: raise it with the default
  // action and let it through; the process stops here until continued.
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(signo, &stop, &ours);
  ::raise(signo);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::sigaction(signo, &ours, nullptr);
  if (fd >= 0) WriteAll(fd, kEnterSequence);
  g_redraw = 1;
  errno = saved_errno;
}

extern "C" void OnTerminalChange(int) { g_redraw = 1; }

std::string TextLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += Cp437ToUtf8(line);
    text += '\n';
  }
  return text;
}

class PlainOutput final : public ScreenOutput {
 public:
  PlainOutput(bool quiet, int out_fd, int err_fd)
      : quiet_(quiet), out_fd_(out_fd), err_fd_(err_fd) {}

  bool FrameDue() override { return false; }
  StreamErrors FinishErrors() const override { return errors_; }

  void Finish(const std::vector<std::string>& lines, bool failed) override {
    if (failed) {
      errors_.err = WriteAll(err_fd_, TextLines(lines));
    } else if (!quiet_) {
      errors_.out = WriteAll(out_fd_, TextLines(lines));
    }
  }

 private:
  bool quiet_;
  int out_fd_;
  int err_fd_;
  StreamErrors errors_;
};

// DOS colour numbers in ANSI order: DOS 1 is blue and 4 is red, ANSI the
// other way round.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int value) {
  if (value >= 10) AppendNumber(out, value / 10);
  out.push_back(static_cast<char>('0' + value % 10));
}

// SGR for a DOS attribute: foreground 0 to 15 (8 to 15 bright), background
// 0 to 7, blink.
void AppendAttribute(std::string& out, std::uint8_t attribute) {
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  out += "\x1b[0;";
  if (attribute & 128) out += "5;";
  AppendNumber(out, (foreground >= 8 ? 90 : 30) + kAnsiColour[foreground & 7]);
  out.push_back(';');
  AppendNumber(out, 40 + kAnsiColour[static_cast<std::size_t>(background)]);
  out.push_back('m');
}

void AppendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out.push_back(';');
  AppendNumber(out, column);
  out.push_back('H');
}

class TerminalOutput final : public ScreenOutput {
 public:
  TerminalOutput(bool quiet, int out_fd, int err_fd, Clock& clock)
      : quiet_(quiet), out_fd_(out_fd), err_fd_(err_fd), clock_(clock) {}
  ~TerminalOutput() override { Restore(); }
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  void Begin() override {
    if (begun_) return;
    begun_ = true;
    active_ = true;
    SetEmergencyRestore(kRestoreSequence, sizeof kRestoreSequence - 1);
    InstallHandlers();
    WriteAll(out_fd_, kEnterSequence);
  }

  void Update(const ScreenModel& model) override {
    TakeRedraw();
    if (!active_ || (shown_valid_ && model.generation() == shown_generation_)) return;
    const std::int64_t now = clock_.MonotonicMilliseconds();
    if (shown_valid_ && now - last_frame_ms_ < kFrameIntervalMs) return;
    SendFrame(model);
    last_frame_ms_ = now;
  }

  bool FrameDue() override {
    return active_ && (g_redraw != 0 || !shown_valid_ ||
                       clock_.MonotonicMilliseconds() - last_frame_ms_ >= kFrameIntervalMs);
  }

  void Flush(const ScreenModel& model) override {
    TakeRedraw();
    if (!active_ || (shown_valid_ && model.generation() == shown_generation_)) return;
    SendFrame(model);
    last_frame_ms_ = clock_.MonotonicMilliseconds();
  }

  void Finish(const std::vector<std::string>& lines, bool failed) override {
    Restore();
    if (failed) {
      errors_.err = WriteAll(err_fd_, TextLines(lines));
    } else if (!quiet_) {
      errors_.out = WriteAll(out_fd_, TextLines(lines));
    }
  }

  StreamErrors FinishErrors() const override { return errors_; }

  void Restore() noexcept override {
    if (!active_) return;
    active_ = false;
    RemoveHandlers();
    WriteAll(out_fd_, kRestoreSequence);
    SetEmergencyRestore(nullptr, 0);
  }

 private:
  // Ctrl-Z, continuing and resizing, as OnTerminalStop describes; a stop
  // signal that was ignored when the run started stays ignored.
  void InstallHandlers() noexcept {
    g_redraw = 0;
    g_terminal_fd.store(out_fd_);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = OnTerminalStop;
    ::sigaction(SIGTSTP, nullptr, &saved_stop_);
    if (saved_stop_.sa_handler != SIG_IGN) ::sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = OnTerminalChange;
    ::sigaction(SIGCONT, &action, &saved_continue_);
    ::sigaction(SIGWINCH, &action, &saved_resize_);
  }

  void RemoveHandlers() noexcept {
    ::sigaction(SIGTSTP, &saved_stop_, nullptr);
    ::sigaction(SIGCONT, &saved_continue_, nullptr);
    ::sigaction(SIGWINCH, &saved_resize_, nullptr);
    g_terminal_fd.store(-1);
  }

  // After a stop or a resize the terminal shows something else: the next
  // frame sends every cell.
  void TakeRedraw() noexcept {
    if (g_redraw == 0 || !active_) return;
    g_redraw = 0;
    shown_valid_ = false;
  }

  // The cells that differ from what the terminal shows, in one write. The
  // cursor position and colours of the terminal are taken as unknown at the
  // start of every frame, so that anything else written to the terminal in
  // between (a message on stderr) cannot throw the frame off.
  void SendFrame(const ScreenModel& model) {
    frame_.clear();
    frame_ += kFrameStart;
    int cursor_row = 0;  // 0: unknown
    int cursor_column = 0;
    int attribute = -1;  // unknown
    bool any = false;
    for (int row = 1; row <= ScreenModel::kRows; ++row) {
      // Most frames change a counter or a mark: a row as shown is passed whole.
      const auto row_start = static_cast<std::size_t>((row - 1) * ScreenModel::kColumns);
      static_assert(sizeof(Cell) == 2, "cells compare as bytes");
      if (shown_valid_ && std::memcmp(&model.At(row, 1), &shown_[row_start],
                                      ScreenModel::kColumns * sizeof(Cell)) == 0) {
        continue;
      }
      for (int column = 1; column <= ScreenModel::kColumns; ++column) {
        const Cell& cell = model.At(row, column);
        Cell& shown = shown_[row_start + static_cast<std::size_t>(column - 1)];
        if (shown_valid_ && cell == shown) continue;
        shown = cell;
        any = true;
        if (row != cursor_row || column != cursor_column) AppendCursorMove(frame_, row, column);
        if (cell.attribute != attribute) {
          AppendAttribute(frame_, cell.attribute);
          attribute = cell.attribute;
        }
        frame_ += Cp437Glyph(cell.ch);
        cursor_row = row;
        // Without line wrapping the cursor stays in the last column.
        cursor_column = column < ScreenModel::kColumns ? column + 1 : 0;
      }
    }
    shown_valid_ = true;
    shown_generation_ = model.generation();
    if (!any) return;
    frame_ += kFrameEnd;
    WriteAll(out_fd_, frame_);
  }

  bool quiet_;
  int out_fd_;
  int err_fd_;
  Clock& clock_;
  bool begun_ = false;
  bool active_ = false;  // the alternate screen is up
  std::array<Cell, ScreenModel::kRows * ScreenModel::kColumns> shown_{};
  bool shown_valid_ = false;  // shown_ is what the terminal shows
  std::uint64_t shown_generation_ = 0;
  std::int64_t last_frame_ms_ = 0;
  std::string frame_;  // reused, so a frame allocates nothing once warm
  StreamErrors errors_;
  struct sigaction saved_stop_ {};
  struct sigaction saved_continue_ {};
  struct sigaction saved_resize_ {};
};

bool LargeEnoughTerminal(int fd) {
  if (::isatty(fd) != 1) return false;
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return false;
  return size.ws_row >= ScreenModel::kRows && size.ws_col >= ScreenModel::kColumns;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view text) { return Cp437ToUtf8Text(text); }

std::unique_ptr<ScreenOutput> MakePlainOutput(bool quiet, int out_fd, int err_fd) {
  return std::make_unique<PlainOutput>(quiet, out_fd, err_fd);
}

std::unique_ptr<ScreenOutput> MakeTerminalOutput(bool quiet, int out_fd, int err_fd, Clock& clock) {
  return std::make_unique<TerminalOutput>(quiet, out_fd, err_fd, clock);
}

std::unique_ptr<ScreenOutput> MakeScreenOutput(const ScreenOptions& options, Clock& clock,
                                               int out_fd, int err_fd) {
  if (!options.force_plain && LargeEnoughTerminal(out_fd)) {
    return MakeTerminalOutput(options.quiet, out_fd, err_fd, clock);
  }
  return MakePlainOutput(options.quiet, out_fd, err_fd);
}

std::unique_ptr<ScreenOutput> MakeScreenOutput(const ScreenOptions& options, Clock& clock) {
  return MakeScreenOutput(options, clock, STDOUT_FILENO, STDERR_FILENO);
}

}  // namespace trelk
