// TextReader::ReadLineRun against ReadTextLine alone: runs taken anywhere in
// a file, across the reader's blocks and at the file's end, must give the
// same lines and leave the reader where ReadTextLine would.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fsys/failure.h"
#include "fsys/text_reader.h"
#include "support/fsys_board.h"

namespace trelk {
namespace {

using test_support::Escaped;
using test_support::TestBoard;

// The lines of the file, and the code of the failure that ended the reading
// (0 when none). With runs, ReadLineRun takes up to a random number of lines
// before every line read alone.
struct Reading {
  std::vector<std::string> lines;
  int failure = 0;
};

Reading ReadFile(const FileSystem& fs, std::mt19937* runs) {
  Reading reading;
  try {
    TextReader in(fs, "IN.TXT", TextReader::kBlockSize);
    LineRun run;
    for (;;) {
      if (runs != nullptr) {
        in.ReadLineRun(run, 1 + (*runs)() % LineRun::kMaxLines);
        for (std::size_t i = 0; i < run.count; ++i) reading.lines.emplace_back(run.Line(i));
        // Bytes() of the whole run is the lines with their CR LFs.
        std::string joined;
        for (std::size_t i = 0; i < run.count; ++i) joined += std::string(run.Line(i)) + "\r\n";
        if (run.Bytes(0, run.count) != joined) ADD_FAILURE() << "Bytes() of a run";
        if (run.ends_text && !in.AtTextEnd()) ADD_FAILURE() << "a run ends the text too early";
      }
      if (in.AtTextEnd()) break;
      reading.lines.push_back(in.ReadTextLine());
    }
  } catch (const Failure& failure) {
    reading.failure = failure.code();
  }
  return reading;
}

// Random files of plain lines with now and then a byte that breaks a run:
// NUL, Ctrl-Z, a lone CR or LF, a line too long.
std::string RandomFile(std::mt19937& random) {
  std::string bytes;
  const std::size_t size = random() % 3 == 0 ? random() % 600 : random() % 300000;
  const std::size_t rare = 1 + random() % 3000;
  while (bytes.size() < size) {
    if (random() % rare == 0) {
      static const char* const kBreakers[] = {"\n", "\r", "\x1A", "\n\r"};
      switch (random() % 6) {
        case 0:
          bytes.push_back('\0');
          break;
        case 1:
          bytes += std::string(32760 + random() % 10, 'x');
          break;
        default:
          bytes += kBreakers[random() % 4];
      }
      continue;
    }
    bytes += std::string(random() % 90, static_cast<char>('a' + random() % 26)) + "\r\n";
  }
  if (random() % 2 == 0) bytes.resize(size);  // a last line cut anywhere
  return bytes;
}

TEST(LineRun, RunsReadWhatLinesRead) {
  std::mt19937 random(1225);
  int runs_with_failures = 0;
  for (int n = 0; n < 400; ++n) {
    const std::string bytes = RandomFile(random);
    TestBoard board;
    board.temp.Write("BBS/IN.TXT", bytes);
    const Reading plain = ReadFile(board.fs, nullptr);
    std::mt19937 runs(static_cast<std::uint32_t>(n));
    const Reading mixed = ReadFile(board.fs, &runs);
    const std::string what = "file " + std::to_string(n) + " (" + std::to_string(bytes.size()) +
                             " bytes): " + Escaped(bytes.substr(0, 200));
    EXPECT_EQ(mixed.failure, plain.failure) << what;
    ASSERT_EQ(mixed.lines.size(), plain.lines.size()) << what;
    for (std::size_t i = 0; i < plain.lines.size(); ++i) {
      ASSERT_EQ(mixed.lines[i], plain.lines[i]) << what << ", line " << i;
    }
    runs_with_failures += plain.failure != 0;
  }
  EXPECT_GT(runs_with_failures, 3);
}

TEST(LineRun, StopsBeforeEveryLineThatIsNotPlain) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t count;  // lines in the first run
    bool ends_text;
  };
  const Case cases[] = {
      {"plain lines to the end", "a\r\nb\r\n", 2, true},
      {"then Ctrl-Z", "a\r\nb\r\n\x1A tail", 2, true},
      {"a last line without CR", "a\r\nb", 1, false},
      {"a lone CR", "a\r\nb\rc\r\n", 1, false},
      {"a lone LF", "a\r\nb\nc\r\n", 1, false},
      {"an LF first", "\nb\r\n", 0, false},
      {"a NUL", "a\r\nb\0\r\n"s, 1, false},
      {"a line of the longest length", std::string(32766, 'x') + "\r\n", 1, true},
      {"a line too long", "a\r\n" + std::string(32767, 'x') + "\r\n", 1, false},
      {"empty", "", 0, true},
  };
  for (const Case& c : cases) {
    TestBoard board;
    board.temp.Write("BBS/IN.TXT", c.bytes);
    TextReader in(board.fs, "IN.TXT");
    LineRun run;
    in.ReadLineRun(run, LineRun::kMaxLines);
    EXPECT_EQ(run.count, c.count) << c.name;
    EXPECT_EQ(run.ends_text, c.ends_text) << c.name;
  }
}

}  // namespace
}  // namespace trelk
