#include "screen/screen_output.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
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

// Frames go out at most about 30 times a second, whatever changed: each
// frame spends kFrameIntervalMs of a budget that grows with the clock and
// holds at most kFrameBurst frames. Per-line changes (counters, the copy's
// marks) also wait kFrameIntervalMs after the frame before; the few changes
// of a directory (its panel, the scan mark) may use the budget saved up, so
// on a board of big listings they show at once, while on a board of many
// small directories they are merged like the counters.
constexpr std::int64_t kFrameIntervalMs = 33;
constexpr std::int64_t kFrameBurst = 4;

// After the terminal said it could not take more, how long until it is asked
// again: a counter calls once per line, and a poll per line would cost more
// than the frames.
constexpr std::int64_t kTerminalRetryMs = 8;

// A frame write that the terminal does not take whole within this time is
// cut off; the rest goes out before the next frame, once the terminal can
// take more. The terminal's open file is shared with the shell that started
// the run, so it stays blocking: a timer signal ends the wait instead.
constexpr long kWriteWaitNs = 2'000'000;

// Back to the terminal's normal state: end of a synchronised update, default
// attributes, line wrapping on, cursor shown, normal screen. The same bytes
// serve the emergency exit of a second interrupt, so they are a constant that
// outlives every handler. Safe to send after a frame cut off anywhere: ESC
// starts a new sequence.
constexpr char kRestoreSequence[] = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Alternate screen, cursor hidden, no line wrapping (a cell written in column
// 80 of row 25 must not scroll the screen).
constexpr std::string_view kEnterSequence = "\x1b[?1049h\x1b[?25l\x1b[?7l";

// The terminal's default colours and no other attribute.
constexpr std::string_view kDefaultAttributes = "\x1b[0m";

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

std::int64_t MonotonicNowMs() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Whether the terminal can take more bytes now. A terminal that went away
// says so too (POLLERR, POLLHUP): the next write then fails at once.
bool TerminalTakesMore(int fd) noexcept {
  pollfd ready{fd, POLLOUT, 0};
  int n;
  do {
    n = ::poll(&ready, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n != 0;
}

extern "C" void OnWriteTimer(int) {}

// A write that waits at most about kWriteWaitNs for a terminal that takes
// the bytes slower than they come: a thread timer sends a signal whose
// handler does nothing and is installed without SA_RESTART, so the blocked
// write returns what the terminal took. The timer repeats until disarmed,
// in case its first signal came before the write began.
class BoundedWriter {
 public:
  BoundedWriter() = default;
  ~BoundedWriter() { Stop(); }
  BoundedWriter(const BoundedWriter&) = delete;
  BoundedWriter& operator=(const BoundedWriter&) = delete;

  // Without a timer (none left, or no signal free) a write waits for the
  // terminal: poll said it can take more, so that wait is short.
  void Start() noexcept {
    if (started_) return;
    signal_ = SIGRTMIN;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnWriteTimer;
    action.sa_flags = 0;
    if (::sigaction(signal_, &action, &saved_) != 0) return;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal_;
    event._sigev_un._tid = ::gettid();
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
      ::sigaction(signal_, &saved_, nullptr);
      return;
    }
    started_ = true;
  }

  void Stop() noexcept {
    if (!started_) return;
    started_ = false;
    ::timer_delete(timer_);
    ::sigaction(signal_, &saved_, nullptr);
  }

  bool started() const { return started_; }

  // Writes a prefix of bytes; returns its length. A failed write (the
  // terminal went away) counts as written: nobody is watching (its errno
  // goes to *error, where given).
  std::size_t Write(int fd, std::string_view bytes, int* error = nullptr) noexcept {
    if (bytes.empty()) return 0;
    if (!started_) {
      const int err = WriteAll(fd, bytes);
      if (error != nullptr) *error = err;
      return bytes.size();
    }
    itimerspec arm{};
    arm.it_value.tv_nsec = kWriteWaitNs;
    arm.it_interval.tv_nsec = kWriteWaitNs;
    ::timer_settime(timer_, 0, &arm, nullptr);
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    const int write_errno = errno;
    const itimerspec disarm{};
    ::timer_settime(timer_, 0, &disarm, nullptr);
    if (written >= 0) return static_cast<std::size_t>(written);
    if (write_errno == EINTR || write_errno == EAGAIN) return 0;
    if (error != nullptr) *error = write_errno;
    return bytes.size();
  }

 private:
  bool started_ = false;
  int signal_ = 0;
  timer_t timer_{};
  struct sigaction saved_ {};
};

// The writes on the way out of a run that a signal stopped: each is given
// what is left of one budget, and what the terminal (or a pipe nobody
// reads) does not take by then is dropped.
constexpr std::int64_t kExitWriteBudgetMs = 400;

int WriteBefore(BoundedWriter& writer, int fd, std::string_view bytes,
                std::int64_t deadline_ms) noexcept {
  writer.Start();
  while (!bytes.empty()) {
    if (MonotonicNowMs() >= deadline_ms) return ETIMEDOUT;
    if (!writer.started()) {
      // No timer: only what the terminal says it takes now, a little at a time.
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, 10) != 1) continue;
      if ((ready.revents & POLLOUT) == 0) return EIO;
      const ssize_t written = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 256));
      if (written < 0 && errno != EINTR && errno != EAGAIN) return errno;
      if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    int err = 0;
    bytes.remove_prefix(writer.Write(fd, bytes, &err));
    if (err != 0) return err;
  }
  return 0;
}

// A write that goes out whole, as WriteAll, until a signal asks the run to
// stop: from then on (also when the signal breaks off a write the terminal
// held up) it has what is left of the budget that *deadline_ms ends, set by
// the first write after the signal.
int WriteWhole(BoundedWriter& writer, int fd, std::string_view bytes,
               std::int64_t* deadline_ms) noexcept {
  while (!bytes.empty()) {
    if (InterruptSignal() != 0) {
      if (*deadline_ms == 0) *deadline_ms = MonotonicNowMs() + kExitWriteBudgetMs;
      return WriteBefore(writer, fd, bytes, *deadline_ms);
    }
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
  bool SendsFrames() const override { return false; }
  StreamErrors FinishErrors() const override { return errors_; }

  void Finish(const std::vector<std::string>& lines, bool failed) override {
    if (!failed && quiet_) return;
    BoundedWriter writer;
    std::int64_t deadline_ms = 0;
    const int err = WriteWhole(writer, failed ? err_fd_ : out_fd_, TextLines(lines), &deadline_ms);
    (failed ? errors_.err : errors_.out) = err;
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
  TerminalOutput(bool quiet, int out_fd, int err_fd, Clock& clock, bool colours)
      : quiet_(quiet), colours_(colours), out_fd_(out_fd), err_fd_(err_fd), clock_(clock) {}
  ~TerminalOutput() override { Restore(); }
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  void Begin() override {
    if (begun_) return;
    begun_ = true;
    active_ = true;
    SetEmergencyRestore(kRestoreSequence, sizeof kRestoreSequence - 1);
    InstallHandlers();
    writer_.Start();
    budget_ms_ = kFrameBurst * kFrameIntervalMs;
    budget_read_ms_ = clock_.MonotonicMilliseconds();
    Out(out_fd_, kEnterSequence);
    // Without colours every cell shows in the terminal's own colours.
    if (!colours_) Out(out_fd_, kDefaultAttributes);
  }

  // A paced change: sent when the frame before is kFrameIntervalMs old, the
  // budget allows a frame and the terminal can take more; otherwise it goes
  // out with a later frame.
  void Update(const ScreenModel& model) override {
    TakeRedraw();
    if (!active_ || Shown(model.generation())) return;
    const std::int64_t now = clock_.MonotonicMilliseconds();
    if (shown_valid_ && now - last_frame_ms_ < kFrameIntervalMs) return;
    if (TrySend(CellsOf(model), model.generation(), now)) pending_valid_ = false;
  }

  bool FrameDue() override {
    if (!active_) return false;
    const std::int64_t now = clock_.MonotonicMilliseconds();
    if (now < retry_ms_) return false;
    if (g_redraw != 0 || !shown_valid_) return true;
    return now - last_frame_ms_ >= kFrameIntervalMs && Budget(now) >= kFrameIntervalMs;
  }

  // An urgent change: sent as soon as the budget and the terminal allow. A
  // change held back is kept, so that Finish can send it when no later
  // frame did.
  void Flush(const ScreenModel& model) override {
    TakeRedraw();
    if (!active_ || Shown(model.generation())) return;
    if (TrySend(CellsOf(model), model.generation(), clock_.MonotonicMilliseconds())) {
      pending_valid_ = false;
      return;
    }
    std::memcpy(pending_.data(), CellsOf(model), sizeof pending_);
    pending_generation_ = model.generation();
    pending_valid_ = true;
  }

  // The last frame, then the terminal's normal state, then the lines: each
  // written whole, however long the terminal takes. After a signal they
  // share one budget of time instead, and what the terminal does not take
  // within it is dropped: a terminal stopped with Ctrl-S, or that nobody
  // reads, never holds a stopped run.
  void Finish(const std::vector<std::string>& lines, bool failed) override {
    if (active_) {
      TakeRedraw();
      Out(out_fd_, unsent_);
      unsent_.clear();
      unsent_frame_ = false;
      if (pending_valid_ && BuildFrame(pending_.data(), pending_generation_)) {
        Out(out_fd_, frame_);
      }
      pending_valid_ = false;
    }
    Restore();
    if (failed) {
      errors_.err = Out(err_fd_, TextLines(lines));
    } else if (!quiet_) {
      errors_.out = Out(out_fd_, TextLines(lines));
    }
  }

  StreamErrors FinishErrors() const override { return errors_; }

  // The restore sequence is safe after a frame cut off anywhere, so the rest
  // of a cut-off frame is left out.
  void Restore() noexcept override {
    if (!active_) return;
    active_ = false;
    RemoveHandlers();
    unsent_.clear();
    unsent_frame_ = false;
    Out(out_fd_, kRestoreSequence);
    writer_.Stop();
    SetEmergencyRestore(nullptr, 0);
  }

 private:
  using CellGrid = std::array<Cell, ScreenModel::kRows * ScreenModel::kColumns>;

  static const Cell* CellsOf(const ScreenModel& model) { return &model.At(1, 1); }

  // A write that goes out whole: once a signal stopped the run, within
  // what is left of the budget of the run's way out (WriteWhole).
  int Out(int fd, std::string_view bytes) noexcept {
    return WriteWhole(writer_, fd, bytes, &exit_deadline_ms_);
  }

  bool Shown(std::uint64_t generation) const {
    return shown_valid_ && generation == shown_generation_ && unsent_.empty();
  }

  // The frame budget at now: it grows by one millisecond a millisecond up
  // to kFrameBurst frames.
  std::int64_t Budget(std::int64_t now) {
    budget_ms_ = std::min(kFrameBurst * kFrameIntervalMs, budget_ms_ + (now - budget_read_ms_));
    budget_read_ms_ = now;
    return budget_ms_;
  }

  // One frame of cells if the budget allows; false when the change must
  // wait. A frame the terminal cannot take now is kept to go out first when
  // it can (so that the screen the run started with shows, however soon the
  // run ends), and while the terminal has not taken it no new frame is
  // made: the changes merge into the next one.
  bool TrySend(const Cell* cells, std::uint64_t generation, std::int64_t now) {
    if (now < retry_ms_ || Budget(now) < kFrameIntervalMs) return false;
    const bool takes = TerminalTakesMore(out_fd_) && SendUnsent();
    if (!takes) {
      retry_ms_ = now + kTerminalRetryMs;
      if (unsent_frame_) return false;
    }
    if (shown_valid_ && generation == shown_generation_) return true;
    budget_ms_ -= kFrameIntervalMs;
    last_frame_ms_ = now;
    if (!BuildFrame(cells, generation)) return true;
    if (!started_) {
      // The screen the run starts with goes out whole, before any work: a
      // terminal takes that much at once unless its output was stopped
      // (Ctrl-S), and then the run waits for it like any program.
      started_ = true;
      Out(out_fd_, frame_);
    } else if (takes) {
      const std::size_t taken = writer_.Write(out_fd_, frame_);
      if (taken < frame_.size()) unsent_.assign(frame_, taken);
    } else {
      unsent_ += frame_;
    }
    unsent_frame_ = !unsent_.empty();
    return true;
  }

  // Writes what the terminal takes of unsent_; true when it took it all.
  bool SendUnsent() noexcept {
    if (unsent_.empty()) return true;
    const std::size_t taken = writer_.Write(out_fd_, unsent_);
    unsent_.erase(0, taken);
    if (!unsent_.empty()) return false;
    unsent_frame_ = false;
    return true;
  }

  // After a stop or a resize the terminal shows something else: the next
  // frame sends every cell, and the rest of a frame cut off is not needed.
  void TakeRedraw() noexcept {
    if (g_redraw == 0 || !active_) return;
    g_redraw = 0;
    shown_valid_ = false;
    unsent_.clear();
    unsent_frame_ = false;
  }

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

  // The cells that differ from what the terminal shows, into frame_, and
  // shown_ updated as if the terminal took it; false when no cell differs.
  // The cursor position and colours of the terminal are taken as unknown at
  // the start of every frame, so that anything else written to the terminal
  // in between (a message on stderr) cannot throw the frame off.
  bool BuildFrame(const Cell* cells, std::uint64_t generation) {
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
      if (shown_valid_ && std::memcmp(&cells[row_start], &shown_[row_start],
                                      ScreenModel::kColumns * sizeof(Cell)) == 0) {
        continue;
      }
      for (int column = 1; column <= ScreenModel::kColumns; ++column) {
        const std::size_t index = row_start + static_cast<std::size_t>(column - 1);
        const Cell& cell = cells[index];
        Cell& shown = shown_[index];
        if (shown_valid_ && cell == shown) continue;
        shown = cell;
        any = true;
        if (row != cursor_row || column != cursor_column) AppendCursorMove(frame_, row, column);
        if (colours_ && cell.attribute != attribute) {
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
    shown_generation_ = generation;
    if (!any) return false;
    frame_ += kFrameEnd;
    return true;
  }

  bool quiet_;
  bool colours_;
  int out_fd_;
  int err_fd_;
  Clock& clock_;
  bool begun_ = false;
  bool active_ = false;   // the alternate screen is up
  bool started_ = false;  // the first frame went out
  CellGrid shown_{};
  bool shown_valid_ = false;  // shown_ is what the terminal shows (or will, with unsent_)
  std::uint64_t shown_generation_ = 0;
  std::int64_t last_frame_ms_ = 0;
  std::int64_t budget_ms_ = 0;  // see Budget
  std::int64_t budget_read_ms_ = 0;
  std::int64_t retry_ms_ = 0;  // no frame before this: the terminal was full
  CellGrid pending_{};         // an urgent change held back
  std::uint64_t pending_generation_ = 0;
  bool pending_valid_ = false;
  std::string frame_;          // reused, so a frame allocates nothing once warm
  std::string unsent_;         // what the terminal has not taken yet: the start, the last frame
  bool unsent_frame_ = false;  // unsent_ holds (the rest of) a frame
  BoundedWriter writer_;
  std::int64_t exit_deadline_ms_ = 0;  // the end of the budget after a signal; 0 before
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

int WriteWithin(int fd, std::string_view bytes, std::int64_t ms) noexcept {
  BoundedWriter writer;
  return WriteBefore(writer, fd, bytes, MonotonicNowMs() + ms);
}

std::unique_ptr<ScreenOutput> MakePlainOutput(bool quiet, int out_fd, int err_fd) {
  return std::make_unique<PlainOutput>(quiet, out_fd, err_fd);
}

std::unique_ptr<ScreenOutput> MakeTerminalOutput(bool quiet, int out_fd, int err_fd, Clock& clock,
                                                 bool colours) {
  return std::make_unique<TerminalOutput>(quiet, out_fd, err_fd, clock, colours);
}

std::unique_ptr<ScreenOutput> MakeScreenOutput(const ScreenOptions& options, Clock& clock,
                                               int out_fd, int err_fd) {
  if (!options.force_plain && LargeEnoughTerminal(out_fd)) {
    return MakeTerminalOutput(options.quiet, out_fd, err_fd, clock, options.colours);
  }
  return MakePlainOutput(options.quiet, out_fd, err_fd);
}

std::unique_ptr<ScreenOutput> MakeScreenOutput(const ScreenOptions& options, Clock& clock) {
  return MakeScreenOutput(options, clock, STDOUT_FILENO, STDERR_FILENO);
}

}  // namespace trelk
