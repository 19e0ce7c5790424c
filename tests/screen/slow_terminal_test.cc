// The status screen on a terminal slower than the run: frames paced whatever
// changes, a terminal that takes nothing never holds the run, and the last
// frame and the terminal's restore still arrive whole once it drains.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/cp437.h"
#include "fsys/clock.h"
#include "screen/screen_output.h"
#include "screen/status_screen.h"
#include "support/pty_io.h"
#include "support/vt_screen.h"

namespace trelk {
namespace {

using test_support::Pty;
using test_support::VtScreen;
using Mark = StatusScreen::Mark;

constexpr std::string_view kRestore = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

class ManualClock : public Clock {
 public:
  ClockReading Now() override { return {}; }
  std::int64_t MonotonicMilliseconds() override { return ms; }
  std::int64_t ms = 1000;
};

// One small directory as the run shows it: the panel, the scan mark, the
// counters cleared, then a short copy with its marks and counters.
void ShowDirectory(StatusScreen& screen, int index) {
  const std::string n = std::to_string(index);
  screen.ShowDirectoryPanel("TRELK.CNF", "MAIN BOARD " + n, "C:\\FILES\\DIR" + n + ".TXT",
                            "Directory number " + n, "C:\\FILES\\TRELK\\DIR" + n + ".TKL");
  screen.MarkStep(Mark::kMark, Mark::kBlank, Mark::kBlank);
  screen.ClearCounts(12);
  screen.MarkStep(Mark::kBlank, Mark::kMark, Mark::kBlank);
  for (int line = 1; line <= 12; ++line) screen.ShowReadCount(static_cast<float>(line));
  screen.MarkStep(Mark::kUnchanged, Mark::kBlank, Mark::kMark);
  for (int line = 1; line <= 12; ++line) screen.ShowWriteCount(static_cast<float>(line));
}

// The screen as the terminal shows it just before the restore sequence,
// and after everything.
struct Shown {
  VtScreen last_frame;
  VtScreen after;
};
Shown Replay(const std::string& bytes) {
  Shown shown;
  shown.after.Feed("before the run\r\n");
  shown.after.Feed(bytes);
  const std::size_t restore = bytes.rfind(kRestore);
  EXPECT_NE(restore, std::string::npos);
  shown.last_frame.Feed(bytes.substr(0, restore));
  return shown;
}

void ExpectCharacters(const VtScreen& vt, const ScreenModel& model) {
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    std::string expected;
    for (int column = 1; column <= ScreenModel::kColumns; ++column) {
      expected += Cp437Glyph(model.At(row, column).ch);
    }
    EXPECT_EQ(vt.Text(row, 1, ScreenModel::kColumns), expected) << "row " << row;
  }
}

// 3,000 directories in three seconds send about 30 frames a second, not the
// three urgent frames of every directory; the newest state still shows with
// the next frame, and the closing screen held back by the pacing goes out
// whole before the terminal is restored.
TEST(SlowTerminal, FramesArePacedWhateverChanges) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  int size = 4 << 20;
  ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  std::string bytes;
  auto take = [&] {
    std::vector<char> buffer(1 << 18);
    int writes = 0;
    for (;;) {
      const ssize_t got = ::recv(fds[1], buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (got < 0) break;
      bytes.append(buffer.data(), static_cast<std::size_t>(got));
      ++writes;
    }
    return writes;
  };

  ManualClock clock;
  auto output = MakeTerminalOutput(false, fds[0], fds[0], clock);
  StatusScreen screen(output.get());
  screen.ShowTitleScreen();
  take();
  std::vector<std::int64_t> frame_times;
  for (int dir = 1; dir <= 3000; ++dir) {
    ShowDirectory(screen, dir);
    clock.ms += 1;
    for (int frames = take(); frames > 0; --frames) frame_times.push_back(clock.ms);
  }
  std::cout << "3000 directories in 3000 ms: " << frame_times.size() << " frames\n";
  EXPECT_GE(frame_times.size(), 85u);  // 3000 / 33, a frame whenever one is due
  EXPECT_LE(frame_times.size(), 96u);  // and a burst of four at most
  for (std::size_t i = 0; i < frame_times.size(); ++i) {
    std::size_t in_second = 0;
    for (std::size_t j = i; j < frame_times.size() && frame_times[j] < frame_times[i] + 1000; ++j) {
      ++in_second;
    }
    ASSERT_LE(in_second, 34u) << "frames in the second from " << frame_times[i];
  }

  // The last directory's changes were held back: the next frame shows them.
  clock.ms += 100;
  screen.ShowReadCount(13);
  EXPECT_EQ(take(), 1);
  VtScreen vt;
  vt.Feed(bytes);
  ExpectCharacters(vt, screen.model());
  EXPECT_EQ(vt.Text(11, 33, 16), "MAIN BOARD 3000 ");

  // Right after it the closing screen is due only by the budget saved up;
  // spend that on a few directories, then finish.
  for (int dir = 1; dir <= 10; ++dir) ShowDirectory(screen, dir);
  screen.ShowClosingScreen(" TRELK v:3.55");
  take();
  const Shown shown = Replay(bytes);
  ExpectCharacters(shown.last_frame, screen.model());
  EXPECT_EQ(shown.last_frame.Row(1), " Thank you for using TRELK v:3.55");
  EXPECT_FALSE(shown.after.on_alternate());
  EXPECT_TRUE(shown.after.cursor_visible());
  EXPECT_TRUE(shown.after.autowrap());
  EXPECT_EQ(shown.after.Row(2), " Thank you for using TRELK v:3.55");
  EXPECT_TRUE(shown.after.unknown().empty()) << shown.after.unknown().front();
  ::close(fds[0]);
  ::close(fds[1]);
}

// A terminal that takes nothing (a stalled connection) while 3,000
// directories go by on the real clock: the run goes on at its own pace, the
// program keeps no backlog of frames, and once the terminal drains it gets
// the closing screen and its normal state whole.
TEST(SlowTerminal, ATerminalThatTakesNothingNeverHoldsTheRun) {
  Pty pty(25, 80);
  SystemClock clock;
  auto output = MakeTerminalOutput(false, pty.slave(), pty.slave(), clock);
  StatusScreen screen(output.get());

  auto work = std::async(std::launch::async, [&] {
    const auto started = std::chrono::steady_clock::now();
    screen.ShowTitleScreen();
    for (int dir = 1; dir <= 3000; ++dir) {
      ShowDirectory(screen, dir);
      // A small directory's own work, so that the run lasts long enough
      // for many frames to come due.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  });
  const bool done = work.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // Drained from here on, whatever happened, so that nothing stays blocked.
  std::atomic<bool> finished{false};
  std::string bytes;
  std::thread drain([&] {
    char buffer[4096];
    int idle = 0;
    while (idle < 5) {
      pollfd ready{pty.master(), POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) {
        if (finished) ++idle;
        continue;
      }
      const ssize_t got = ::read(pty.master(), buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
  });
  EXPECT_TRUE(done) << "the screen held the run";
  const double seconds = work.get();  // a held run goes on once drained
  std::cout << "3000 directories on a terminal that takes nothing: " << seconds << " s\n";
  // 3,000 sleeps of 0.1 ms take 0.3 s or a little more; a run held by the
  // terminal would never end.
  EXPECT_LT(seconds, 6.0);

  screen.ShowClosingScreen(" TRELK v:3.55");
  finished = true;
  drain.join();

  // What the terminal got while it was full is at most what it could hold
  // and one frame: the changes merged, nothing queued in the program.
  std::cout << "bytes shown: " << bytes.size() << "\n";
  EXPECT_LT(bytes.size(), 200'000u);
  const Shown shown = Replay(bytes);
  EXPECT_EQ(shown.last_frame.Row(1), " Thank you for using TRELK v:3.55");
  for (int row = 2; row <= ScreenModel::kRows; ++row) {
    EXPECT_EQ(shown.last_frame.Row(row), "") << "row " << row;
  }
  EXPECT_FALSE(shown.after.on_alternate());
  EXPECT_TRUE(shown.after.cursor_visible());
  EXPECT_TRUE(shown.after.autowrap());
  EXPECT_EQ(shown.after.Row(1), "before the run");
  EXPECT_EQ(shown.after.Row(2), " Thank you for using TRELK v:3.55");
}

}  // namespace
}  // namespace trelk
