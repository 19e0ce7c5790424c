// A writer stopped by a signal writes what it holds before it closes, as it
// does after any other failure: a directory list that was being written when
// SIGTERM came keeps its text.
#include <gtest/gtest.h>

#include <csignal>

#include "fsys/interrupt.h"
#include "fsys/text_writer.h"
#include "support/fsys_board.h"

namespace trelk {
namespace {

using Mode = TextWriter::Mode;
using test_support::FailureCodeOf;
using test_support::TestBoard;

TEST(TextWriterInterrupted, CloseWritesWhatItHoldsThenStops) {
  for (const Mode mode : {Mode::kCreate, Mode::kAppend}) {
    TestBoard board;
    InstallInterruptHandlers();
    TextWriter out(board.fs, "LIST.TXT", mode);
    out.WriteLine("head of the list");
    std::raise(SIGTERM);
    EXPECT_EQ(FailureCodeOf([&] { out.Close(); }), kInterrupted);
    ClearInterrupt();
    EXPECT_FALSE(out.is_open());
    EXPECT_EQ(board.temp.Read("BBS/LIST.TXT"), "head of the list\r\n");
  }
}

TEST(TextWriterInterrupted, AReplacementStoppedLeavesTheTargetAsItWas) {
  TestBoard board;
  board.temp.Write("BBS/LISTING", "old\r\n");
  InstallInterruptHandlers();
  TextWriter out(board.fs, "LISTING", Mode::kReplace);
  out.WriteLine("new");
  std::raise(SIGINT);
  EXPECT_EQ(FailureCodeOf([&] { out.Commit(); }), kInterrupted);
  ClearInterrupt();
  EXPECT_EQ(board.temp.Read("BBS/LISTING"), "old\r\n");
  EXPECT_FALSE(board.temp.Exists("BBS/.LISTING.trelk-tmp-new"));
}

}  // namespace
}  // namespace trelk
