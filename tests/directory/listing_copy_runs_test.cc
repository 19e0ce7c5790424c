// The copy's runs of plain lines against the line-by-line copy, on many
// generated listings with every kind of line: the rewritten listing, its
// backup, the listing pages, the lines each sink is given, the counters on
// the screen and any failure must be the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "directory/listing_copy.h"
#include "fsys/failure.h"
#include "screen/screen_output.h"
#include "support/directory_board.h"

namespace trelk {
namespace {

using test_support::Escaped;
using test_support::FileLine;

constexpr std::string_view kHeader = "TRELK\\DIR1.TKL";

// Listings of every kind of line the reader knows, in random order and
// number; now and then long enough to cross the reader's blocks.
class ListingMaker {
 public:
  explicit ListingMaker(std::uint32_t seed) : random_(seed) {}

  std::string Make() {
    std::string text;
    const int heading = Pick(4);
    for (int i = 0; i < heading; ++i) text += "  *** The best files ***\r\n";
    if (Pick(3) == 0) text += "%TRELK\\DIR1.TKL\r\n";  // the include line, now and then
    if (Pick(20) != 0) text += FileLine("FIRST.ZIP", "1024", "01-15-91", "the first") + "\r\n";
    int lines = 0;
    switch (Pick(6)) {
      case 0:
        lines = Pick(10);
        break;
      case 1:
        lines = 250 * (1 + Pick(3)) + Pick(3) - 1;  // around a block of the copy
        break;
      case 2:
        lines = 30000 + Pick(3000);  // more than the reader's 1 MiB block
        break;
      default:
        lines = Pick(1500);
    }
    // Most listings are plain; some hold a rarer kind of line now and then.
    const int rare = Pick(3) == 0 ? 0 : 1 + Pick(400);
    for (int i = 0; i < lines; ++i) text += Line(rare != 0 && Pick(rare) == 0);
    switch (Pick(8)) {
      case 0:
        text += "\x1A garbage after the end\r\n";
        break;
      case 1:
        text += "last line without an end";
        break;
      case 2:
        text += std::string("\0\0", 2);
        break;
      case 3:
        text += "\r";
        break;
      case 4:
        text += std::string("\r\n\0\x1A", 4);
        break;
      default:
        break;
    }
    return text;
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string Line(bool rare) {
    static const char* const kStatus[] = {"01-15-91", "DELETED", "OFF-LINE", "12-31-99"};
    if (!rare) {
      switch (Pick(5)) {
        case 0:
          return "                                 continued description\r\n";
        case 1:
          return "\r\n";
        default:
          return FileLine("F" + std::to_string(Pick(100000)) + ".ZIP",
                          std::to_string(Pick(9999999)), kStatus[Pick(4)], "a file") +
                 "\r\n";
      }
    }
    switch (Pick(11)) {
      case 0:
        return std::string("NU\0L.ZIP      10  01-01-91\r\n", 28);
      case 1:
        return "lone\nLF inside\r\n";
      case 2:
        return "LF then CR\n\r\nstill the same line\r\n";
      case 3:
        return "a lone CR\rends a line\r\n";
      case 4:
        return "\n starts with an LF\r\n";
      case 5:
        return std::string(Pick(2) == 0 ? 32766 : 32767, 'L') + "\r\n";  // at and past the limit
      case 6:
        return std::string(static_cast<std::size_t>(Pick(40000)), 'l') + "\r\n";
      case 7:
        return "@X0E" + FileLine("COLOR.ZIP", "10", "01-01-91") + "\r\n";
      case 8:
        return "\r\n\n\r\r\n";
      case 9:
        return std::string("\0\r\n", 3);
      default:
        return "%INCLUDE.TXT\r\n";
    }
  }

  std::mt19937 random_;
};

// Every call a sink gets, with its line.
class RecordedLines final : public CopiedLines {
 public:
  void FirstLine(std::string_view line) override { calls += "F[" + std::string(line) + "]"; }
  void Line(std::string_view line) override { calls += "L[" + std::string(line) + "]"; }
  void EndOfLines() override { calls += "E"; }
  std::string calls;
};

class Giving final : public OutputSink {
 public:
  explicit Giving(CopiedLines* lines) : lines_(lines) {}
  CopiedLines* BeginCopy(const DirectoryOutcome&) override { return lines_; }

 private:
  CopiedLines* lines_;
};

// The counter values the screen shows, in order.
class Counters final : public ScreenOutput {
 public:
  void Update(const ScreenModel& model) override {
    shown += model.RowText(18).substr(64) + "|" + model.RowText(20).substr(64) + ";";
  }
  void Finish(const std::vector<std::string>&, bool) override {}
  std::string shown;
};

struct CopyRecord {
  int failure = 0;
  CopyResult result;
  std::string listing, backup, pages, lines, screen;
};

class ListingCopyRunsTest : public test_support::BoardTest {
 protected:
  CopyRecord Copy(const std::string& listing, bool runs, bool listed, float page_line_count,
                  bool two_sinks) {
    dir_.Write("DIR1", listing);
    std::remove(dir_.Path("DIR1.BAK").c_str());
    Counters counters;
    StatusScreen screen(&counters);
    PassContext ctx(fs_, clock_, screen);
    ctx.copy_line_runs = runs;
    ListingPages pages;
    pages.page_number = 3;
    pages.page_line_count = page_line_count;
    RecordedLines recorded;
    Giving to_pages(&pages);
    Giving to_record(&recorded);
    std::vector<OutputSink*> sinks{&to_pages};
    if (two_sinks) sinks.push_back(&to_record);
    OutputSinks all(sinks);
    CopyRecord record;
    {
      TextWriter out(fs_, "ALLFILES", TextWriter::Mode::kCreate, TextWriter::kBulkBufferSize);
      pages.Direct(&out, listed);
      try {
        record.result = CopyListing(ctx, all.BeginCopy(DirectoryOutcome{}), "DIR1", kHeader);
      } catch (const Failure& failure) {
        record.failure = failure.code();
      }
      out.Close();
    }
    record.listing = dir_.Read("DIR1");
    record.backup = dir_.Read("DIR1.BAK");
    record.pages = dir_.Read("ALLFILES") + "@" + std::to_string(pages.page_number) + "/" +
                   std::to_string(pages.page_line_count);
    record.lines = recorded.calls;
    record.screen = counters.shown;
    return record;
  }
};

TEST_F(ListingCopyRunsTest, RunsGiveWhatLineByLineGives) {
  ListingMaker maker(20261225);
  std::mt19937 random(7);
  int failures = 0, rewritten = 0;
  for (int n = 0; n < 300; ++n) {
    const std::string listing = maker.Make();
    const bool listed = random() % 5 != 0;
    const auto page_line_count = static_cast<float>(random() % 58);
    const bool two_sinks = random() % 2 == 0;
    const CopyRecord plain = Copy(listing, false, listed, page_line_count, two_sinks);
    const CopyRecord runs = Copy(listing, true, listed, page_line_count, two_sinks);
    const std::string what = "listing " + std::to_string(n) + ": " +
                             Escaped(listing.substr(0, 300)) + " (" +
                             std::to_string(listing.size()) + " bytes)";
    EXPECT_EQ(runs.failure, plain.failure) << what;
    EXPECT_EQ(runs.result.state, plain.result.state) << what;
    EXPECT_EQ(runs.result.rewritten, plain.result.rewritten) << what;
    EXPECT_EQ(runs.result.lines_copied, plain.result.lines_copied) << what;
    EXPECT_TRUE(runs.listing == plain.listing) << what;
    EXPECT_TRUE(runs.backup == plain.backup) << what;
    EXPECT_TRUE(runs.pages == plain.pages) << what;
    EXPECT_TRUE(runs.lines == plain.lines) << what;
    EXPECT_TRUE(runs.screen == plain.screen) << what;
    failures += plain.failure != 0;
    rewritten += plain.result.rewritten;
    if (::testing::Test::HasFailure()) break;
  }
  // The cases cover both ends: listings rewritten and copies that fail.
  EXPECT_GT(failures, 5);
  EXPECT_GT(rewritten, 100);
}

}  // namespace
}  // namespace trelk
