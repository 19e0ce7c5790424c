/*
 * Exercises TextWriter in its three modes on a temporary board. kCreate empties the target and
 * writes to it, kAppend goes on at its end or at a Ctrl-Z near it, and kReplace collects the text
 * in a temporary beside it that only Commit turns into the target. Text is held in a buffer, so
 * what was written is sure to be on disk only after a flush, a close or a commit. Failures are
 * armed on board.disk and have to surface as their codes at the call that reaches the disk.
 */
#include "fsys/text_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "fsys/failure.h"
#include "fsys/interrupt.h"
#include "support/fsys_board.h"

namespace trelk {
namespace {

using test_support::Escaped;
using test_support::FailureCodeOf;
using test_support::TestBoard;
using Mode = TextWriter::Mode;

// The names in the start directory other than the given ones.
std::vector<std::string> Others(TestBoard& board, std::vector<std::string> known) {
  std::vector<std::string> names;
  board.posix.ListDirectory(board.temp.Path("BBS"), &names);
  std::vector<std::string> others;
  for (const std::string& name : names) {
    bool is_known = false;
    for (const std::string& k : known) is_known = is_known || k == name;
    if (!is_known) others.push_back(name);
  }
  return others;
}

std::uint32_t ModeOf(TestBoard& board, std::string_view relative) {
  FileInfo info;
  board.posix.Stat(board.temp.Path(relative), &info);
  return info.mode;
}

TEST(TextWriter, CreateEmptiesAndWritesPiecesAndLines) {
  TestBoard board;
  board.temp.Write("BBS/OUT.TXT", "old content");
  {
    TextWriter out(board.fs, "OUT.TXT", Mode::kCreate);
    out.Close();
  }
  EXPECT_EQ(board.temp.Read("BBS/OUT.TXT"), "");
  {
    // The lower-case name finds the existing OUT.TXT, so the text is read back from there.
    TextWriter out(board.fs, "out.txt", Mode::kCreate);
    out.Write("ab");
    out.Write("");
    out.Write("c");
    out.WriteLine(" d");
    out.WriteLine();
    out.Write("e");
    out.Close();
    EXPECT_FALSE(out.is_open());
  }
  EXPECT_EQ(Escaped(board.temp.Read("BBS/OUT.TXT")), Escaped("abc d\r\n\r\ne"));
}

// The writer is a temporary that dies at the end of its statement, with no Close, so its
// destructor has to write the line. In kReplace mode the same end throws the text away instead.
TEST(TextWriter, DestructorFlushesWhatWasWritten) {
  TestBoard board;
  { TextWriter(board.fs, "OUT.TXT", Mode::kCreate).WriteLine("kept"); }
  EXPECT_EQ(board.temp.Read("BBS/OUT.TXT"), "kept\r\n");
}

TEST(TextWriter, WritesLargeTextInFewBlocks) {
  TestBoard board;
  std::string expected;
  const int writes_before = board.disk.count(DiskOp::kWrite);
  {
    TextWriter out(board.fs, "BIG.TXT", Mode::kCreate);
    for (int i = 0; i < 20000; ++i) {
      const std::string line = "line " + std::to_string(i);
      out.WriteLine(line);
      expected += line + "\r\n";
    }
    out.Write(std::string(100000, 'z'));  // one piece larger than the buffer
    expected += std::string(100000, 'z');
    out.WriteLine("end");
    expected += "end\r\n";
    out.Close();
  }
  EXPECT_TRUE(board.temp.Read("BBS/BIG.TXT") == expected);
  // The text is 228890 + 100000 + 5 = 328895 bytes, so eight writes mean over 41000 bytes each on
  // average; a write per line would make more than 20000.
  EXPECT_LE(board.disk.count(DiskOp::kWrite) - writes_before, 8);
}

// Appending cuts the file at the first Ctrl-Z found in its last 128 bytes and drops what follows:
// ab, Ctrl-Z, cd, Ctrl-Z becomes abNEW. With 127 y's after it, the Ctrl-Z is the first byte of
// that window and counts; with 128 it lies just outside and stays as data.
TEST(TextWriter, AppendStartsAtTheFirstCtrlZInTheLast128Bytes) {
  const std::string filler(200, 'x');
  struct Case {
    const char* name;
    std::string before;
    std::string after;  // the file after appending "NEW"
  } cases[] = {
      {"missing file", "", "NEW"},
      {"no Ctrl-Z", "ab\r\n", "ab\r\nNEW"},
      {"Ctrl-Z at the end", "ab\r\n\x1A", "ab\r\nNEW"},
      {"first of two Ctrl-Z",
       "ab\x1A"
       "cd\x1A",
       "abNEW"},
      {"Ctrl-Z then text",
       "ab\x1A"
       "cd",
       "abNEW"},
      {"Ctrl-Z exactly 128 bytes from the end", filler + "\x1A" + std::string(127, 'y'),
       filler + "NEW"},
      {"Ctrl-Z 129 bytes from the end stays", filler + "\x1A" + std::string(128, 'y'),
       filler + "\x1A" + std::string(128, 'y') + "NEW"},
      {"only the window counts", "\x1A" + filler + "\x1A", "\x1A" + filler + "NEW"},
  };
  for (const Case& c : cases) {
    TestBoard board;
    // An empty text stands for a file that does not exist; the writer has to create it.
    if (!c.before.empty()) board.temp.Write("BBS/LOG.TXT", c.before);
    {
      TextWriter out(board.fs, "LOG.TXT", Mode::kAppend);
      out.Write("NEW");
      out.Close();
    }
    EXPECT_EQ(Escaped(board.temp.Read("BBS/LOG.TXT")), Escaped(c.after)) << c.name;
  }
}

TEST(TextWriter, AppendingTwiceKeepsBoth) {
  TestBoard board;
  for (const char* piece : {"one", "two"}) {
    TextWriter out(board.fs, "LOG.TXT", Mode::kAppend);
    out.WriteLine(piece);
    out.Close();
  }
  EXPECT_EQ(board.temp.Read("BBS/LOG.TXT"), "one\r\ntwo\r\n");
}

TEST(TextWriter, ReplaceCommitsWholeAndKeepsPermissions) {
  TestBoard board;
  board.temp.Write("BBS/DIR1.LST", "old\r\n");
  board.posix.SetMode(board.temp.Path("BBS/DIR1.LST"), 0640);
  {
    TextWriter out(board.fs, "dir1.lst", Mode::kReplace);
    out.WriteLine("new");
    // Until the commit, the target is its old self and the text is elsewhere.
    out.Flush();
    EXPECT_EQ(board.temp.Read("BBS/DIR1.LST"), "old\r\n");
    const std::vector<std::string> others = Others(board, {"DIR1.LST"});
    ASSERT_EQ(others.size(), 1U);
    EXPECT_EQ(others[0].rfind(".DIR1.LST.trelk-tmp-", 0), 0U) << others[0];
    out.Commit();
    EXPECT_FALSE(out.is_open());
  }
  EXPECT_EQ(board.temp.Read("BBS/DIR1.LST"), "new\r\n");
  EXPECT_EQ(ModeOf(board, "BBS/DIR1.LST"), 0640U);
  EXPECT_TRUE(Others(board, {"DIR1.LST"}).empty());

  // A missing target is simply made.
  {
    TextWriter out(board.fs, "FRESH.TXT", Mode::kReplace);
    out.WriteLine("x");
    out.Commit();
  }
  EXPECT_EQ(board.temp.Read("BBS/FRESH.TXT"), "x\r\n");
}

TEST(TextWriter, ReplaceLeavesNoTemporaryBehind) {
  TestBoard board;
  board.temp.Write("BBS/DIR1.LST", "old\r\n");
  {
    // Abandon, the destructor and CloseQuietly each end a replacement without putting it in place.
    // The middle writer flushes first, so its temporary already holds text when it is removed.
    TextWriter out(board.fs, "DIR1.LST", Mode::kReplace);
    out.WriteLine("new");
    out.Abandon();
  }
  {
    TextWriter out(board.fs, "DIR1.LST", Mode::kReplace);
    out.WriteLine("new");
    out.Flush();
  }  // destroyed without Commit
  {
    TextWriter out(board.fs, "DIR1.LST", Mode::kReplace);
    out.WriteLine("new");
    out.CloseQuietly();
  }
  EXPECT_EQ(board.temp.Read("BBS/DIR1.LST"), "old\r\n");
  EXPECT_TRUE(Others(board, {"DIR1.LST"}).empty());
}

TEST(TextWriter, ReplaceFailuresRemoveTheTemporaryAndKeepTheTarget) {
  // The failures follow Commit through its work on the disk: writing the held text, syncing,
  // closing, renaming. After any of them the old target must be intact.
  struct Case {
    DiskOp op;
    int err;
    int code;
  } cases[] = {
      {DiskOp::kWrite, ENOSPC, kDiskFull},
      {DiskOp::kSync, EIO, kDeviceIoError},
      {DiskOp::kClose, ENOSPC, kDiskFull},
      {DiskOp::kRename, EACCES, kPermissionDenied},
  };
  for (const Case& c : cases) {
    TestBoard board;
    board.temp.Write("BBS/DIR1.LST", "old\r\n");
    {
      TextWriter out(board.fs, "DIR1.LST", Mode::kReplace);
      out.WriteLine("new");
      // Armed after WriteLine, whose short line is still in the buffer, so the write that fails is
      // the one made by Commit.
      board.disk.ArmOn(c.op, 1, c.err);
      EXPECT_EQ(FailureCodeOf([&] { out.Commit(); }), c.code) << static_cast<int>(c.op);
      EXPECT_TRUE(board.disk.fired());
      // Checked while the writer is still alive: Commit removes the temporary itself and does not
      // leave that to the destructor.
      EXPECT_TRUE(Others(board, {"DIR1.LST"}).empty()) << static_cast<int>(c.op);
    }
    EXPECT_EQ(board.temp.Read("BBS/DIR1.LST"), "old\r\n");
  }
}

TEST(TextWriter, ReportsFailuresWithTheirCodes) {
  TestBoard board;
  EXPECT_EQ(FailureCodeOf([&] { TextWriter out(board.fs, "NODIR\\X.TXT", Mode::kCreate); }),
            kPathNotFound);
  EXPECT_EQ(FailureCodeOf([&] { TextWriter out(board.fs, "NODIR\\X.TXT", Mode::kReplace); }),
            kPathNotFound);
  board.disk.ArmOn(DiskOp::kOpen, 1, EACCES);
  EXPECT_EQ(FailureCodeOf([&] { TextWriter out(board.fs, "X.TXT", Mode::kAppend); }),
            kPermissionDenied);

  // A full disk shows at the flush, not later.
  TextWriter out(board.fs, "FULL.TXT", Mode::kCreate);
  board.disk.ArmOn(DiskOp::kWrite, 1, ENOSPC);
  // Ten thousand lines of 12 bytes make 120000, more than the buffer takes, so the failure comes
  // out of a WriteLine without Flush being called.
  EXPECT_EQ(FailureCodeOf([&] {
              for (int i = 0; i < 10000; ++i) out.WriteLine("0123456789");
            }),
            kDiskFull);
}

TEST(TextWriter, StopsAtAFlushWhenInterrupted) {
  TestBoard board;
  // The handlers go in before the raise, as SIGINT would otherwise end the program.
  InstallInterruptHandlers();
  TextWriter out(board.fs, "OUT.TXT", Mode::kCreate);
  out.WriteLine("before");
  std::raise(SIGINT);
  EXPECT_EQ(FailureCodeOf([&] { out.Flush(); }), kInterrupted);
  // The abort path still gets what was written.
  out.CloseQuietly();
  // Cleared only after CloseQuietly, which must write the held line with the signal still pending,
  // where Flush refused to.
  ClearInterrupt();
  EXPECT_EQ(board.temp.Read("BBS/OUT.TXT"), "before\r\n");
}

}  // namespace
}  // namespace trelk
