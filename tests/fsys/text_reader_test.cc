/*
 * Pins down how TextReader cuts a DOS text into lines: a CR ends a line and takes an LF after it
 * along, Ctrl-Z ends the text, and NULs vanish. The tests write bytes under BBS and open them by
 * DOS path through the board's FileSystem. AtTextEnd is asked before a line is read, because
 * reading at the end is an error. The rest covers what lies under the lines: block reads counted
 * on the board's disk, rewinding, and the failure codes for bad names, read errors and signals.
 */
#include "fsys/text_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>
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

// AtTextEnd has to come before each read: a read at the end throws, while an empty last line is
// still a line to be read.
std::vector<std::string> ReadAll(const FileSystem& fs, std::string_view dos_path) {
  TextReader in(fs, dos_path);
  std::vector<std::string> lines;
  while (!in.AtTextEnd()) lines.push_back(in.ReadTextLine());
  return lines;
}

// Brackets keep the line count visible: a and an empty line show as [a][], a alone as [a].
std::string Shown(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "[" + Escaped(line) + "]";
  return out;
}

// An LF that no line end takes along is text, and so is a CR right after such an LF: a LF CR b CR
// c gives two lines, a LF CR b and c. NULs do not disturb this. In a LF NUL CR b CR the first CR
// still counts as following the LF, so the whole is one line.
TEST(TextReader, SplitsLinesByTheBoardsRules) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF lines", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"Ctrl-Z ends the text",
       "ab\r\ncd\r\n\x1A"
       "ef\r\n",
       {"ab", "cd"}},
      {"Ctrl-Z inside a line",
       "ab\x1A"
       "cd",
       {"ab"}},
      {"Ctrl-Z first",
       "\x1A"
       "ab\r\n",
       {}},
      {"empty file", "", {}},
      {"lone LF stays in the line", "a\nb\r\n", {"a\nb"}},
      {"LF-only file is one line", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"CR after a lone LF stays too", "a\n\rb\rc", {"a\n\rb", "c"}},
      // The second LF follows a CR, so the CR after it ends the line.
      {"LF CR pairs repeat", "a\n\r\n\rb\r\n", {"a\n\r\n", "b"}},
      {"LF CR LF CR LF after a line", "A\r\nB\n\r\n\r\n", {"A", "B\n\r\n"}},
      {"LF CR LF CR LF then more", "B\n\r\n\r\nC\r\n", {"B\n\r\n", "C"}},
      {"NUL between CR and the LF after it", "a\n\r\0\n\rb"s, {"a\n\r\n", "b"}},
      {"CR CR makes an empty line", "a\r\rb", {"a", "", "b"}},
      {"lone CR ends a line", "a\rb\r", {"a", "b"}},
      {"last line without CR", "ab\r\ncd", {"ab", "cd"}},
      {"final empty line", "a\r\n\r\n", {"a", ""}},
      {"LF after CR LF begins the next line", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"LF after CR LF at the end", "a\r\n\n", {"a", "\n"}},
      {"NULs dropped", "a\0b\0\r\n\0c"s, {"ab", "c"}},
      {"NUL between CR and LF", "a\r\0\nb"s, {"a", "b"}},
      {"NUL between LF and CR", "a\n\0\rb\r"s, {"a\n\rb"}},
      {"only NULs", "\0\0\0"s, {}},
      {"NULs after the last line", "a\r\n\0\0"s, {"a"}},
      {"blanks, tabs and high bytes stay", " \tx\xCD\xFF \r\n", {" \tx\xCD\xFF "}},
  };
  for (const Case& c : cases) {
    TestBoard board;
    board.temp.Write("BBS/IN.TXT", c.bytes);
    EXPECT_EQ(Shown(ReadAll(board.fs, "IN.TXT")), Shown(c.lines)) << c.name;
  }
}

TEST(TextReader, ReadsAcrossBlockBoundaries) {
  // The lengths are worked out from kBlock so that a chosen byte meets the boundary. In the LF CR
  // split, the first two lines take 30002 + 5002 = 35004 bytes and the e's kBlock - 35005, which
  // puts the LF at offset kBlock - 1 and the CR at kBlock. Without the filler lines before it, the
  // line at the boundary would pass the 32766 characters a line may hold.
  constexpr std::size_t kBlock = TextReader::kBlockSize;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      // A line that runs over the end of the first block.
      {"line across",
       std::string(30000, 'a') + "\r\n" + std::string(30000, 'b') + "\r\n" +
           std::string(30000, 'c') + "\r\n",
       {std::string(30000, 'a'), std::string(30000, 'b'), std::string(30000, 'c')}},
      // An LF ending one block, the CR after it beginning the next.
      {"LF CR split",
       std::string(30000, 'd') + "\r\n" + std::string(5000, 'x') + "\r\n" +
           std::string(kBlock - 35005, 'e') + "\n\rf\r\n",
       {std::string(30000, 'd'), std::string(5000, 'x'),
        std::string(kBlock - 35005, 'e') + "\n\rf"}},
      // LF CR LF at the end of one block, the CR that ends the line after it.
      {"LF CR LF CR split",
       std::string(30000, 'm') + "\r\n" + std::string(30000, 'n') + "\r\n" +
           std::string(kBlock - 60007, 'k') + "\n\r\n\r\nl\r\n",
       {std::string(30000, 'm'), std::string(30000, 'n'),
        std::string(kBlock - 60007, 'k') + "\n\r\n", "l"}},
      {"Ctrl-Z in the second block",
       std::string(30000, 'g') + "\r\n" + std::string(30000, 'h') + "\r\n" +
           std::string(20000, 'i') +
           "\x1A"
           "jj",
       {std::string(30000, 'g'), std::string(30000, 'h'), std::string(20000, 'i')}},
  };
  for (const Case& c : cases) {
    TestBoard board;
    board.temp.Write("BBS/IN.TXT", c.bytes);
    const std::vector<std::string> got = ReadAll(board.fs, "IN.TXT");
    ASSERT_EQ(got.size(), c.lines.size()) << c.name;
    // EXPECT_TRUE keeps a failure from printing strings of 30000 characters; the case name and
    // index are shown instead.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == c.lines[i]) << c.name << i;
  }

  // CR at the block's last byte: the LF at the next block's first is consumed
  // with it, so no empty line and no stray LF.
  TestBoard board;
  std::string bytes = std::string(30000, 'a') + "\r\n" + std::string(5000, 'x') + "\r\n" +
                      std::string(kBlock - 35005, 'b') + "\r\nc";
  ASSERT_EQ(bytes[kBlock - 1], '\r');
  board.temp.Write("BBS/IN.TXT", bytes);
  TextReader in(board.fs, "IN.TXT");
  EXPECT_EQ(in.ReadTextLine().size(), 30000U);
  EXPECT_EQ(in.ReadTextLine().size(), 5000U);
  EXPECT_EQ(in.ReadTextLine(), std::string(kBlock - 35005, 'b'));
  EXPECT_FALSE(in.AtTextEnd());
  EXPECT_EQ(in.ReadTextLine(), "c");
  EXPECT_TRUE(in.AtTextEnd());
}

TEST(TextReader, ReadsLinesUpTo32766Characters) {
  TestBoard board;
  const std::string longest(32766, 'x');
  // The second line has no CR, so the limit is also tried on a line that the end of the file
  // closes.
  board.temp.Write("BBS/OK.TXT", longest + "\r\n" + longest);
  TextReader ok(board.fs, "OK.TXT");
  EXPECT_TRUE(ok.ReadTextLine() == longest);
  EXPECT_TRUE(ok.ReadTextLine() == longest);
  EXPECT_TRUE(ok.AtTextEnd());

  // NULs do not count towards the length.
  board.temp.Write("BBS/NUL.TXT", longest + std::string(5, '\0') + "\r\n");
  EXPECT_EQ(ReadAll(board.fs, "NUL.TXT").size(), 1U);

  // Each of these holds a line of 32767 characters: closed by CR LF, closed by the end of the
  // file, and, in the third, with a lone LF as the last character, since that LF is part of the
  // line.
  for (const std::string& bytes : {longest + "y\r\n", longest + "y", "a\r\n" + longest + "\n"}) {
    board.temp.Write("BBS/LONG.TXT", bytes);
    TextReader in(board.fs, "LONG.TXT");
    EXPECT_EQ(FailureCodeOf([&] {
                while (!in.AtTextEnd()) in.ReadTextLine();
              }),
              kIllegalFunctionCall);
  }
}

TEST(TextReader, ReadingPastTheEndFails62) {
  TestBoard board;
  board.temp.Write("BBS/IN.TXT", "a\r\n");
  TextReader in(board.fs, "IN.TXT");
  EXPECT_EQ(in.ReadTextLine(), "a");
  EXPECT_TRUE(in.AtTextEnd());
  EXPECT_EQ(FailureCodeOf([&] { in.ReadTextLine(); }), kInputPastEnd);

  board.temp.Write("BBS/EMPTY.TXT", "");
  TextReader empty(board.fs, "EMPTY.TXT");
  EXPECT_EQ(FailureCodeOf([&] { empty.ReadTextLine(); }), kInputPastEnd);
}

TEST(TextReader, OpensOnlyFilesThatExist) {
  TestBoard board;
  board.temp.Write("BBS/SUB/IN.TXT", "a");
  // The code tells what went wrong: no such file in a folder that exists, no such folder, or a
  // name that belongs to a folder.
  EXPECT_EQ(FailureCodeOf([&] { TextReader in(board.fs, "SUB\\NONE.TXT"); }), kFileNotFound);
  EXPECT_EQ(FailureCodeOf([&] { TextReader in(board.fs, "NONE\\IN.TXT"); }), kPathNotFound);
  EXPECT_EQ(FailureCodeOf([&] { TextReader in(board.fs, "SUB"); }), kPathFileAccessError);
  TextReader in(board.fs, "sub\\in.txt");
  EXPECT_EQ(in.FileSize(), 1);
}

// OpenExisting gives nothing where a name finds no file to read, and throws
// only for a drive without a mapping.
TEST(TextReader, OpenExistingGivesNothingForNoFile) {
  TestBoard board;
  board.temp.Write("BBS/SUB/In.Txt", "a\r\n");
  // The first three names make the constructor throw three different codes; here they all give a
  // null pointer, as does an empty name.
  for (const char* none : {"SUB\\NONE.TXT", "NONE\\IN.TXT", "SUB", ""}) {
    EXPECT_EQ(TextReader::OpenExisting(board.fs, none), nullptr) << none;
  }
  EXPECT_EQ(FailureCodeOf([&] { TextReader::OpenExisting(board.fs, "Q:\\IN.TXT"); }),
            kDeviceUnavailable);
  const std::unique_ptr<TextReader> in = TextReader::OpenExisting(board.fs, "sub\\in.txt");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->FileSize(), 3);
  EXPECT_EQ(in->ReadTextLine(), "a");
}

// Rewound, a reader reads the same lines again, from any state: at the end of
// a block, after a CR whose LF is still to come, after a Ctrl-Z; in blocks,
// and from a block that holds the whole file (read once, also after Close).
TEST(TextReader, RewindReadsTheLinesAgain) {
  TestBoard board;
  std::string bytes;
  for (int i = 0; i < 8000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  bytes +=
      "last\r\n\x1A"
      "after the mark\r\n";
  board.temp.Write("BBS/IN.TXT", bytes);
  const std::vector<std::string> all = ReadAll(board.fs, "IN.TXT");
  for (const std::size_t block : {TextReader::kBlockSize, TextReader::kBulkBlockSize}) {
    TextReader in(board.fs, "IN.TXT", block);
    // Stops after all 8001 lines, after one, after 7000 and after none. The Rewind that ends each
    // round puts the reader back at the first line, so every stop counts from there.
    for (std::size_t stop : {all.size(), std::size_t{1}, std::size_t{7000}, std::size_t{0}}) {
      for (std::size_t i = 0; i < stop; ++i) in.ReadTextLine();
      in.Rewind();
      std::vector<std::string> again;
      while (!in.AtTextEnd()) again.push_back(in.ReadTextLine());
      EXPECT_EQ(again, all) << block << " " << stop;
      in.Rewind();
    }
    const bool whole = block == TextReader::kBulkBlockSize;
    EXPECT_EQ(in.HoldsWholeFile(), whole) << block;
    // Taken before Close, so that the equal count afterwards proves the lines came from memory and
    // not from the disk.
    const int reads = board.disk.count(DiskOp::kRead);
    in.Close();
    if (whole) {
      in.Rewind();
      std::vector<std::string> again;
      while (!in.AtTextEnd()) again.push_back(in.ReadTextLine());
      EXPECT_EQ(again, all);
      EXPECT_EQ(board.disk.count(DiskOp::kRead), reads);
    } else {
      EXPECT_TRUE(in.AtTextEnd());  // a part of the file is not kept
    }
  }
}

TEST(TextReader, ReadsInBlocksNotLines) {
  TestBoard board;
  std::string bytes;
  for (int i = 0; i < 10000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  board.temp.Write("BBS/IN.TXT", bytes);  // about 108,890 bytes: two blocks
  const int reads_before = board.disk.count(DiskOp::kRead);
  EXPECT_EQ(ReadAll(board.fs, "IN.TXT").size(), 10000U);
  EXPECT_EQ(board.disk.count(DiskOp::kRead) - reads_before, 3);  // two blocks, then the end
}

TEST(TextReader, ReadErrorFails) {
  TestBoard board;
  std::string bytes;
  // These 150000 bytes do not fit in one block, so a second read is sure to come.
  for (int i = 0; i < 50000; ++i) bytes += "a\r\n";
  board.temp.Write("BBS/IN.TXT", bytes);
  TextReader in(board.fs, "IN.TXT");
  board.disk.ArmOn(DiskOp::kRead, 2, EIO);
  // The loop has no test for the end: were the error lost, it would run into kInputPastEnd, a
  // different code, and still stop.
  EXPECT_EQ(FailureCodeOf([&] {
              for (;;) in.ReadTextLine();
            }),
            kDeviceIoError);
}

TEST(TextReader, StopsAtABlockRefillWhenInterrupted) {
  TestBoard board;
  board.temp.Write("BBS/IN.TXT", "a\r\n");
  // Without the handlers, SIGTERM would end the test program.
  InstallInterruptHandlers();
  std::raise(SIGTERM);
  EXPECT_EQ(InterruptSignal(), SIGTERM);
  // Opening succeeds with the signal pending; the refusal comes when AtTextEnd needs the first
  // block.
  TextReader in(board.fs, "IN.TXT");
  EXPECT_EQ(FailureCodeOf([&] { in.AtTextEnd(); }), kInterrupted);
  // The signal stays pending until cleared and could stop later tests in the same process. The
  // reader has lost nothing by the refusal and goes on with the first line.
  ClearInterrupt();
  EXPECT_EQ(in.ReadTextLine(), "a");
}

}  // namespace
}  // namespace trelk
