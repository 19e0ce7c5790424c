#include "fsys/pending_replacements.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fsys/helpers.h"
#include "fsys/text_reader.h"
#include "fsys/text_writer.h"
#include "support/fsys_board.h"

namespace trelk {
namespace {

using test_support::FailureOf;
using test_support::TestBoard;

void Replace(const FileSystem& fs, const std::string& name, const std::string& line) {
  TextWriter out(fs, name, TextWriter::Mode::kReplace);
  out.WriteLine(line);
  out.Commit();
}

std::string FirstLine(const FileSystem& fs, const std::string& name) {
  TextReader in(fs, name);
  std::string line;
  in.ReadTextLine(line);
  return line;
}

TEST(PendingReplacements, TargetKeepsItsTextUntilLookedUpOrFinished) {
  TestBoard board;
  board.fs.DeferReplacements(true);
  board.temp.Write("BBS/DIR1", "old 1\r\n");
  board.temp.Write("BBS/DIR2", "old 2\r\n");
  Replace(board.fs, "DIR1", "new 1");
  Replace(board.fs, "DIR2", "new 2");
  EXPECT_EQ(board.temp.Read("BBS/DIR1"), "old 1\r\n");
  EXPECT_EQ(board.temp.Read("BBS/DIR2"), "old 2\r\n");

  // Whatever the run does next with a waiting target sees its new text.
  EXPECT_EQ(FirstLine(board.fs, "dir2"), "new 2");
  EXPECT_EQ(board.temp.Read("BBS/DIR1"), "new 1\r\n");

  Replace(board.fs, "DIR1", "newer 1");
  EXPECT_EQ(FileExists(board.fs, "DIR1"), Presence::kPresent);
  EXPECT_EQ(board.temp.Read("BBS/DIR1"), "newer 1\r\n");

  Replace(board.fs, "DIR2", "newer 2");
  board.fs.FinishWaitingReplacements();
  EXPECT_EQ(board.temp.Read("BBS/DIR2"), "newer 2\r\n");
  EXPECT_FALSE(board.temp.Exists("BBS/.DIR2.trelk-tmp-new"));

  // A new file waiting to be put in place is not taken for a missing one.
  Replace(board.fs, "NEW.TXT", "made");
  EXPECT_FALSE(board.temp.Exists("BBS/NEW.TXT"));
  EXPECT_EQ(FileExists(board.fs, "NEW.TXT"), Presence::kPresent);
  EXPECT_EQ(board.temp.Read("BBS/NEW.TXT"), "made\r\n");
}

// A full batch's syncs are begun and run while the next batch is written;
// the next full batch puts the first in place.
TEST(PendingReplacements, FullBatchesArePutInPlaceOneBehind) {
  TestBoard board;
  board.fs.DeferReplacements(true);
  const int n = static_cast<int>(PendingReplacements::kBatch);
  const auto name = [](char batch, int i) { return std::string(1, batch) + std::to_string(i); };
  for (int i = 0; i < n; ++i) {
    board.temp.Write("BBS/" + name('L', i), "old\r\n");
    board.temp.Write("BBS/" + name('M', i), "old\r\n");
  }
  for (int i = 0; i < n; ++i) Replace(board.fs, name('L', i), "new");
  EXPECT_EQ(board.disk.count(DiskOp::kSync), n);
  EXPECT_EQ(board.temp.Read("BBS/L0"), "old\r\n");

  for (int i = 0; i < n - 1; ++i) Replace(board.fs, name('M', i), "new");
  EXPECT_EQ(board.temp.Read("BBS/L0"), "old\r\n");
  Replace(board.fs, name('M', n - 1), "new");
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(board.temp.Read("BBS/" + name('L', i)), "new\r\n") << i;
    EXPECT_EQ(board.temp.Read("BBS/" + name('M', i)), "old\r\n") << i;
  }
  EXPECT_EQ(board.disk.count(DiskOp::kSync), 2 * n);
  board.fs.FinishWaitingReplacements();
  for (int i = 0; i < n; ++i) EXPECT_EQ(board.temp.Read("BBS/" + name('M', i)), "new\r\n") << i;
  EXPECT_EQ(board.disk.count(DiskOp::kSync), 2 * n);
}

// A batch not yet full can have its syncs begun early; its files are put in
// place with the next batch or at the end, in order, after the ones before.
TEST(PendingReplacements, ABatchNotFullBegunEarly) {
  TestBoard board;
  board.fs.DeferReplacements(true);
  board.fs.BeginWaitingSyncs();  // nothing waits: nothing happens
  EXPECT_EQ(board.disk.count(DiskOp::kSync), 0);
  for (const char* name : {"A", "B", "C"}) board.temp.Write(std::string("BBS/") + name, "old\r\n");
  Replace(board.fs, "A", "new");
  Replace(board.fs, "B", "new");
  board.fs.BeginWaitingSyncs();
  EXPECT_EQ(board.disk.count(DiskOp::kSync), 2);
  EXPECT_EQ(board.temp.Read("BBS/A"), "old\r\n");
  Replace(board.fs, "C", "new");
  board.fs.BeginWaitingSyncs();  // puts A and B in place, begins C
  EXPECT_EQ(board.temp.Read("BBS/A"), "new\r\n");
  EXPECT_EQ(board.temp.Read("BBS/B"), "new\r\n");
  EXPECT_EQ(board.temp.Read("BBS/C"), "old\r\n");
  board.fs.FinishWaitingReplacements();
  EXPECT_EQ(board.temp.Read("BBS/C"), "new\r\n");
  EXPECT_EQ(board.disk.count(DiskOp::kSync), 3);
}

// A replacement that cannot be finished is reported with its own file and
// given up: its target keeps the old text, its temporary goes, and the ones
// after it still wait to be put in place.
TEST(PendingReplacements, AFailureNamesItsFileAndLeavesItsTargetWhole) {
  struct Case {
    const char* name;
    DiskOp op;
    int err;
    std::string failure;
  } cases[] = {
      {"sync", DiskOp::kSync, EIO, "57: sync"},
      {"close", DiskOp::kClose, EIO, "57: close"},
      {"rename", DiskOp::kRename, EACCES, "70: replace"},
  };
  for (const Case& c : cases) {
    TestBoard board;
    board.fs.DeferReplacements(true);
    for (const char* name : {"A", "B", "C"})
      board.temp.Write(std::string("BBS/") + name, "old\r\n");
    for (const char* name : {"A", "B", "C"}) Replace(board.fs, name, "new");
    board.disk.ArmOn(c.op, 2, c.err);  // B's
    std::string failure;
    std::string dos_path;
    try {
      board.fs.FinishWaitingReplacements();
    } catch (const Failure& f) {
      failure = std::to_string(f.code()) + ": " + f.message();
      dos_path = f.dos_path();
    }
    EXPECT_EQ(failure.substr(0, c.failure.size()), c.failure) << c.name;
    EXPECT_EQ(dos_path, "B") << c.name;
    EXPECT_EQ(board.temp.Read("BBS/A"), "new\r\n") << c.name;
    EXPECT_EQ(board.temp.Read("BBS/B"), "old\r\n") << c.name;
    EXPECT_FALSE(board.temp.Exists("BBS/.B.trelk-tmp-new")) << c.name;
    EXPECT_EQ(board.temp.Read("BBS/C"), "old\r\n") << c.name;
    board.fs.FinishWaitingReplacementsQuietly();
    EXPECT_EQ(board.temp.Read("BBS/C"), "new\r\n") << c.name;
  }
}

// The helpers answer through results, but a waiting replacement of the file
// they are asked about that fails is no "file missing".
TEST(PendingReplacements, HelpersPassOnAFailureToFinish) {
  TestBoard board;
  board.fs.DeferReplacements(true);
  board.temp.Write("BBS/DIR1", "old\r\n");
  Replace(board.fs, "DIR1", "new");
  board.disk.ArmOn(DiskOp::kRename, 1, EIO);
  EXPECT_EQ(FailureOf([&] { FileExists(board.fs, "DIR1"); }).substr(0, 3), "57:");
  EXPECT_EQ(board.temp.Read("BBS/DIR1"), "old\r\n");
  EXPECT_EQ(FileExists(board.fs, "DIR1"), Presence::kPresent);
}

}  // namespace
}  // namespace trelk
