// The terminal and plain outputs of the screen model, read back through a
// terminal emulator: cells, colours and glyphs as a person sees them, the
// alternate screen, changed cells only, one write per frame, pacing, and the
// terminal's state afterwards.
#include "screen/screen_output.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "fsys/interrupt.h"
#include "screen/status_screen.h"
#include "support/pty_io.h"
#include "support/temp_dir.h"
#include "support/vt_screen.h"

namespace trelk {
namespace {

using test_support::Pty;
using test_support::ReadPty;
using test_support::VtScreen;

// SGR colours a person sees for the DOS colour numbers: DOS 1 is blue and 4
// is red, 8 to 15 the bright ones.
constexpr int kForegroundSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
constexpr int kBackgroundSgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};

// Seconds the test sets by hand.
class ManualClock : public Clock {
 public:
  ClockReading Now() override { return {}; }
  std::int64_t MonotonicMilliseconds() override { return ms; }
  std::int64_t ms = 1000;
};

// A packet socket standing for the terminal: every write of the output
// arrives as one packet, so a test sees each write on its own.
class PacketTerminal {
 public:
  PacketTerminal() {
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_) != 0) throw std::runtime_error("socketpair");
    int size = 1 << 20;
    ::setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(fds_[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  ~PacketTerminal() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  PacketTerminal(const PacketTerminal&) = delete;
  PacketTerminal& operator=(const PacketTerminal&) = delete;

  int fd() const { return fds_[0]; }
  // The writes that arrived since the last call, one string each.
  std::vector<std::string> Writes() {
    std::vector<std::string> writes;
    std::vector<char> buffer(1 << 18);
    for (;;) {
      const ssize_t got = ::recv(fds_[1], buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
      if (got < 0) break;
      EXPECT_LE(static_cast<std::size_t>(got), buffer.size()) << "packet cut off";
      writes.emplace_back(buffer.data(), static_cast<std::size_t>(got));
    }
    return writes;
  }
  // All writes since the last call, joined.
  std::string Bytes() {
    std::string bytes;
    for (const std::string& w : Writes()) bytes += w;
    return bytes;
  }

 private:
  int fds_[2] = {-1, -1};
};

char32_t DecodeUtf8(std::string_view bytes) {
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  auto next = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) & 0x3F);
  };
  if (b0 < 0x80) return b0;
  if (b0 < 0xE0) return (static_cast<char32_t>(b0 & 0x1F) << 6) | next(1);
  return (static_cast<char32_t>(b0 & 0x0F) << 12) | (next(1) << 6) | next(2);
}

// Every cell the terminal shows is the model's: glyph, colours and blink.
void ExpectShows(const VtScreen& vt, const ScreenModel& model) {
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int column = 1; column <= ScreenModel::kColumns; ++column) {
      const Cell& cell = model.At(row, column);
      const test_support::VtCell& shown = vt.At(row, column);
      ASSERT_EQ(shown.ch, DecodeUtf8(Cp437Glyph(cell.ch))) << row << "," << column;
      ASSERT_EQ(shown.foreground, kForegroundSgr[cell.attribute & 15]) << row << "," << column;
      ASSERT_EQ(shown.background, kBackgroundSgr[(cell.attribute >> 4) & 7])
          << row << "," << column;
      ASSERT_EQ(shown.blink, (cell.attribute & 128) != 0) << row << "," << column;
    }
  }
}

TEST(Cp437Glyph, EveryCodeIsAVisibleCharacterOfItsOwn) {
  struct Case {
    unsigned char code;
    char32_t shown;
  } cases[] = {
      {0, U' '},        {1, U'\u263A'},   {7, U'\u2022'},   {10, U'\u25D9'},  {13, U'\u266A'},
      {27, U'\u2190'},  {31, U'\u25BC'},  {32, U' '},       {'A', U'A'},      {'~', U'~'},
      {127, U'\u2302'}, {128, U'\u00C7'}, {155, U'\u00A2'}, {179, U'\u2502'}, {186, U'\u2551'},
      {196, U'\u2500'}, {201, U'\u2554'}, {205, U'\u2550'}, {214, U'\u2553'}, {219, U'\u2588'},
      {224, U'\u03B1'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(Cp437Glyph(c.code)), c.shown) << int{c.code};

  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(code));
    ASSERT_GE(glyph.size(), 1u);
    const char32_t shown = DecodeUtf8(glyph);
    EXPECT_FALSE(shown < 0x20 || (shown >= 0x7F && shown < 0xA0)) << code << " is a control";
    seen.insert(shown);
  }
  EXPECT_EQ(seen.size(), 255u);  // only 0 and 32 share the blank
  EXPECT_EQ(Cp437ToUtf8(std::string("\x1b[2J\xC9", 5)), "\u2190[2J\u2554");
}

TEST(TerminalOutput, ShowsEveryGlyphAndColourOnTheAlternateScreen) {
  PacketTerminal terminal;
  ManualClock clock;
  auto output = MakeTerminalOutput(false, terminal.fd(), terminal.fd(), clock);
  ScreenModel model;
  // Code i with attribute i in 256 cells from row 2.
  model.MoveCursor(2, 1);
  for (int i = 0; i < 256; ++i) {
    model.SetColours((i & 15) | ((i & 128) != 0 ? 16 : 0), (i >> 4) & 7);
    model.Write(std::string(1, static_cast<char>(i)), false);
  }
  output->Begin();
  output->Begin();  // a second start sends nothing
  output->Flush(model);

  const std::vector<std::string> writes = terminal.Writes();
  ASSERT_EQ(writes.size(), 2u);  // the switch to the alternate screen, then one frame
  VtScreen vt;
  vt.Feed("before the run\r\n");
  for (const std::string& w : writes) vt.Feed(w);
  EXPECT_TRUE(vt.on_alternate());
  EXPECT_FALSE(vt.cursor_visible());
  EXPECT_FALSE(vt.autowrap());
  EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
  ExpectShows(vt, model);
  EXPECT_EQ(vt.At(2, 1 + 0x14).foreground, 31);  // red on blue
  EXPECT_EQ(vt.At(2, 1 + 0x14).background, 44);
  EXPECT_TRUE(vt.At(5, 16).blink);  // 0xFF

  output->Finish({"done"}, false);
  vt.Feed(terminal.Bytes());
  EXPECT_FALSE(vt.on_alternate());
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_TRUE(vt.autowrap());
  EXPECT_EQ(vt.Row(1), "before the run");
  EXPECT_EQ(vt.Row(2), "done");
  EXPECT_EQ(vt.At(2, 1).foreground, 39);  // default colours again
  EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
}

TEST(TerminalOutput, SendsOnlyChangedCellsInOneWritePerFrame) {
  PacketTerminal terminal;
  ManualClock clock;
  auto output = MakeTerminalOutput(false, terminal.fd(), terminal.fd(), clock);
  StatusScreen screen(output.get());
  output->Begin();
  screen.ShowTitleScreen();
  VtScreen vt;
  std::vector<std::string> writes = terminal.Writes();
  ASSERT_EQ(writes.size(), 2u);
  for (const std::string& w : writes) vt.Feed(w);
  ExpectShows(vt, screen.model());

  clock.ms += 100;
  screen.ShowDirectoryPanel("TRELK.CNF", "MAIN BOARD   ", "C:\\FILES\\DIR1.TXT",
                            "Utilities \x1b[2J\x07", "C:\\FILES\\TRELK\\DIR1.TXT.TKL");
  writes = terminal.Writes();
  ASSERT_EQ(writes.size(), 1u);
  vt.Feed(writes[0]);
  ExpectShows(vt, screen.model());
  // A description holding an escape sequence and a bell shows as glyphs.
  EXPECT_EQ(vt.Text(13, 33, 15), "Utilities \u2190[2J\u2022");

  clock.ms += 100;
  screen.ShowReadCount(7);
  writes = terminal.Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_LT(writes[0].size(), 40u) << test_support::Escaped(writes[0]);  // one cell changed
  vt.Feed(writes[0]);
  ExpectShows(vt, screen.model());
  EXPECT_EQ(vt.Text(18, 65, 3), " 7 ");

  clock.ms += 100;
  screen.ShowReadCount(7);  // nothing changed: nothing sent
  output->Flush(screen.model());
  EXPECT_TRUE(terminal.Writes().empty());

  // Something else written to the terminal in between cannot throw the next
  // frame off: it places its cells itself.
  vt.Feed("\x1b[1;1H\x1b[31mnoise");
  clock.ms += 100;
  screen.ShowReadCount(8);
  vt.Feed(terminal.Bytes());
  EXPECT_EQ(vt.Text(18, 65, 3), " 8 ");
  EXPECT_EQ(vt.At(18, 66).foreground, 37);
  EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
}

TEST(TerminalOutput, CountersArePacedToAboutThirtyFramesASecond) {
  PacketTerminal terminal;
  ManualClock clock;
  auto output = MakeTerminalOutput(false, terminal.fd(), terminal.fd(), clock);
  StatusScreen screen(output.get());
  output->Begin();
  screen.ShowTitleScreen();
  screen.ShowDirectoryPanel("TRELK.CNF", "MAIN", "A", "B", "H");
  screen.MarkStep(StatusScreen::Mark::kMark, StatusScreen::Mark::kBlank,
                  StatusScreen::Mark::kBlank);
  VtScreen vt;
  vt.Feed(terminal.Bytes());

  // A copy of a million lines that takes two seconds, in blocks of 250:
  // a mark before each block is read and before it is written.
  using Mark = StatusScreen::Mark;
  const auto started = std::chrono::steady_clock::now();
  int line = 0;
  while (line < 1000000) {
    screen.MarkStep(Mark::kUnchanged, Mark::kMark, Mark::kBlank);
    for (int i = 1; i <= 250; ++i) {
      screen.ShowReadCount(static_cast<float>(line + i));
      if ((line + i) % 500 == 0) clock.ms += 1;
    }
    screen.MarkStep(Mark::kUnchanged, Mark::kBlank, Mark::kMark);
    for (int i = 1; i <= 250; ++i) screen.ShowWriteCount(static_cast<float>(line + i));
    line += 250;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::vector<std::string> writes = terminal.Writes();
  EXPECT_GE(writes.size(), 50u);
  EXPECT_LE(writes.size(), 62u);  // 2000 ms / 33 ms, and the first
  std::cout << "a million counted lines: " << writes.size() << " frames, " << seconds << " s\n";
  for (const std::string& w : writes) vt.Feed(w);

  // The last values go out with the next urgent change.
  screen.ClearCounts(1000000);
  vt.Feed(terminal.Bytes());
  ExpectShows(vt, screen.model());
  EXPECT_EQ(vt.Text(18, 65, 9), "         ");
  EXPECT_EQ(vt.Text(20, 27, 1), "\u25A0");
}

TEST(TerminalOutput, NothingBeforeBeginAndTheLinesAfterFinish) {
  struct Case {
    bool quiet, failed;
    bool lines_on_out, lines_on_err;
  } cases[] = {
      {false, false, true, false},
      {true, false, false, false},  // quiet: a successful run prints nothing
      {false, true, false, true},   // the abort report on the error side
      {true, true, false, true},
  };
  for (const Case& c : cases) {
    PacketTerminal out;
    PacketTerminal err;
    ManualClock clock;
    auto output = MakeTerminalOutput(c.quiet, out.fd(), err.fd(), clock);
    ScreenModel model;
    model.Write("x", false);
    output->Flush(model);
    EXPECT_TRUE(out.Writes().empty());
    output->Begin();
    output->Flush(model);
    out.Writes();
    output->Finish({"Error  53  occured", "Path \xC9\x1b"}, c.failed);
    output->Restore();
    output->Flush(model);  // after the end nothing is drawn again

    VtScreen vt;
    vt.Feed("\x1b[?1049h\x1b[?25l\x1b[?7l");
    vt.Feed(out.Bytes());
    EXPECT_FALSE(vt.on_alternate());
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_TRUE(vt.autowrap());
    EXPECT_EQ(vt.Row(1), c.lines_on_out ? "Error  53  occured" : "");
    const std::string on_err = err.Bytes();
    EXPECT_EQ(on_err, c.lines_on_err ? "Error  53  occured\nPath \u2554\u2190\n" : "");
  }
}

TEST(TerminalOutput, RestoresTheTerminalWhenDroppedWithoutFinish) {
  PacketTerminal terminal;
  ManualClock clock;
  {
    auto output = MakeTerminalOutput(false, terminal.fd(), terminal.fd(), clock);
    output->Begin();
    output->Restore();
    output->Restore();
  }
  {
    auto output = MakeTerminalOutput(false, terminal.fd(), terminal.fd(), clock);
    output->Begin();
  }
  VtScreen vt;
  const std::vector<std::string> writes = terminal.Writes();
  ASSERT_EQ(writes.size(), 4u);  // enter, restore, enter, restore
  EXPECT_EQ(writes[1], writes[3]);
  for (const std::string& w : writes) vt.Feed(w);
  EXPECT_FALSE(vt.on_alternate());
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_TRUE(vt.autowrap());
}

// A resized terminal may show anything: the next frame sends every cell.
// Afterwards the signal has its old action again.
TEST(TerminalOutput, RedrawsEveryCellAfterAResize) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGWINCH, nullptr, &before), 0);
  PacketTerminal terminal;
  ManualClock clock;
  auto output = MakeTerminalOutput(false, terminal.fd(), terminal.fd(), clock);
  StatusScreen screen(output.get());
  output->Begin();
  screen.ShowTitleScreen();
  terminal.Writes();
  output->Flush(screen.model());
  EXPECT_TRUE(terminal.Writes().empty());

  ::raise(SIGWINCH);
  output->Flush(screen.model());
  const std::vector<std::string> writes = terminal.Writes();
  ASSERT_EQ(writes.size(), 1u);
  VtScreen vt;
  vt.Feed(writes[0]);
  ExpectShows(vt, screen.model());

  output->Finish({}, false);
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGWINCH, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A second interrupt ends the process at once from the signal handler; the
// terminal still gets its normal screen back.
TEST(TerminalOutput, SecondInterruptRestoresTheTerminal) {
  Pty pty(25, 80);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(pty.slave(), STDOUT_FILENO);
    InstallInterruptHandlers();
    ManualClock clock;
    auto output = MakeTerminalOutput(false, STDOUT_FILENO, STDOUT_FILENO, clock);
    output->Begin();
    ScreenModel model;
    model.Write("running", false);
    output->Flush(model);
    ::raise(SIGINT);  // asks the run to stop
    ::raise(SIGINT);  // ends it now
    ::_exit(0);
  }
  pty.CloseSlave();
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  VtScreen vt;
  const std::string bytes = ReadPty(pty.master());
  vt.Feed(bytes);
  EXPECT_NE(bytes.find("running"), std::string::npos);
  EXPECT_FALSE(vt.on_alternate());
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_TRUE(vt.autowrap());
}

TEST(PlainOutput, ShowsOnlyTheLinesAtTheEnd) {
  PacketTerminal out;
  PacketTerminal err;
  auto output = MakePlainOutput(false, out.fd(), err.fd());
  ScreenModel model;
  model.Write("x", false);
  output->Begin();
  output->Update(model);
  output->Flush(model);
  EXPECT_TRUE(out.Writes().empty());
  output->Finish({" Thank you for using TRELK v:3.55 "}, false);
  EXPECT_EQ(out.Bytes(), " Thank you for using TRELK v:3.55 \n");
  EXPECT_TRUE(err.Writes().empty());

  auto quiet = MakePlainOutput(true, out.fd(), err.fd());
  quiet->Finish({"closing"}, false);
  EXPECT_TRUE(out.Writes().empty());
  quiet->Finish({"Error  53  occured", "\x1b[31m"}, true);
  EXPECT_EQ(err.Bytes(), "Error  53  occured\n\u2190[31m\n");
}

// The terminal output needs room for the whole 80x25 screen; a smaller
// terminal and anything that is not a terminal get the plain output.
TEST(MakeScreenOutput, DrawsOnlyOnATerminalOfAtLeast80x25) {
  struct Case {
    int rows, columns;
    bool force_plain;
    bool draws;
  } cases[] = {
      {25, 80, false, true},  {50, 132, false, true}, {24, 80, false, false},
      {25, 79, false, false}, {25, 80, true, false},
  };
  for (const Case& c : cases) {
    Pty pty(c.rows, c.columns);
    ManualClock clock;
    ScreenOptions options;
    options.force_plain = c.force_plain;
    auto output = MakeScreenOutput(options, clock, pty.slave(), pty.slave());
    ScreenModel model;
    model.Write("cells", false);
    output->Begin();
    output->Flush(model);
    output->Finish({"closing"}, false);
    const std::string bytes = ReadPty(pty.master());
    EXPECT_EQ(bytes.find('\x1b') != std::string::npos, c.draws) << c.rows << "x" << c.columns;
    EXPECT_EQ(bytes.find("cells") != std::string::npos, c.draws) << c.rows << "x" << c.columns;
    EXPECT_NE(bytes.find("closing\r\n"), std::string::npos) << c.rows << "x" << c.columns;
  }

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ManualClock clock;
  auto output = MakeScreenOutput(ScreenOptions{}, clock, pipe_fds[1], pipe_fds[1]);
  ScreenModel model;
  output->Begin();
  output->Flush(model);
  output->Finish({"closing"}, false);
  ::close(pipe_fds[1]);
  char buffer[64];
  const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
  ::close(pipe_fds[0]);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), "closing\n");
}

}  // namespace
}  // namespace trelk
