/*
 * Checks the copy that backs up a listing, rewrites it with an include line in front of its first
 * file line, and hands the lines on to the paged listing. CopyListing reports a state and passes
 * lines to a CopiedLines sink, here ListingPages, which counts lines, fills pages up and writes
 * footers. The tests compare whole files byte by byte, and the names left in the directory, so a
 * stray temporary file or a listing changed after a failure shows up. Page number and line count
 * live in the ListingPages object and carry over from one copy to the next.
 */
#include "directory/listing_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "directory/header_placement.h"
#include "directory/tally.h"
#include "fsys/failure.h"
#include "fsys/helpers.h"
#include "screen/screen_output.h"
#include "support/directory_board.h"
#include "support/faulty_disk.h"

namespace trelk {
namespace {

using test_support::Escaped;
using test_support::FileLine;
using test_support::ScreenShows;

const std::string kSeparator(78, '\xCD');
const std::string kFormFeed = "\x0C";
const std::string kInclude = "%TRELK\\DIR1.TKL";
constexpr std::string_view kHeader = "TRELK\\DIR1.TKL";

// The footer of page n ("TRELK v:3.55 " and the rest, 76 characters for a
// one-digit page).
std::string Footer(std::string_view n) {
  // The fixed text before the number takes 31 + 35 + 8 = 74 characters, so a one-digit page gives
  // 76 and page 12 gives 77.
  return "TRELK v:3.55  Allfiles listing." + std::string(35, ' ') + " Page : " + std::string(n) +
         " ";
}

// Lines joined with CR LF after each.
std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// A filler line on a page is one space and CR LF, not an empty line.
std::string Blanks(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += " \r\n";
  return bytes;
}

// The name loses its trailing blanks before the dots are added: 5 letters and 55 dots, or 34
// letters and 26 dots, both make 60. The number shown is one more than the one passed, so 2 gives
// 3.
TEST(IndexLine, DotsEndInColumn60) {
  const std::string line = IndexLine("Games                             ", 2);
  EXPECT_EQ(line, "Games" + std::string(55, '.') + " 3");
  const std::string wide = IndexLine(std::string(34, 'W'), 0);
  EXPECT_EQ(wide, std::string(34, 'W') + std::string(26, '.') + " 1");
}

// Unlike the index line, the footer shows the page number as passed, with nothing added. The blank
// in front of the program name is dropped.
TEST(FooterLine, NamesTheCompletedPage) {
  const std::string footer = FooterLine(" TRELK v:3.55 ", 3);
  EXPECT_EQ(footer, Footer("3"));
  EXPECT_EQ(footer.size(), 76u);
  EXPECT_EQ(FooterLine(" TRELK v:3.55 ", 12), Footer("12"));
}

class ListingCopyTest : public test_support::BoardTest {
 protected:
  // Copies run without a sink unless a test sets MakeAllFiles to 'Y'.
  ListingCopyTest() { ctx_.config.make_all_files = 'N'; }

  // Copies the listing DIR1 (path given with its record's trailing blanks);
  // with MakeAllFiles "Y" the lines go to ALLFILES.
  void Copy(int directory_number = 1) {
    // The writer is declared outside the branch because pages_ writes through its address during
    // CopyListing. The sink stays null without MakeAllFiles, and the listing is still backed up
    // and rewritten.
    std::optional<TextWriter> out;
    CopiedLines* lines = nullptr;
    if (ctx_.config.MakeAllFiles()) {
      out.emplace(fs_, "ALLFILES", TextWriter::Mode::kCreate);
      // The second argument tells whether the lines themselves are printed; for a number above the
      // limit, such as 1001, the pages just close a page.
      pages_.Direct(&*out, directory_number <= kRecentUploadsNumber);
      lines = &pages_;
    }
    // When CopyListing throws, state_ keeps its earlier value and the Close below is skipped.
    state_ = CopyListing(ctx_, lines, "DIR1                          ", kHeader).state;
    if (out) out->Close();
  }
  std::string ListingOut() const { return dir_.Read("ALLFILES"); }

  // The names in the start directory, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  DirectoryState state_ = DirectoryState::kProcessed;
  ListingPages pages_;
};

TEST_F(ListingCopyTest, RewriteKeepsLinesFromTheFirstFileLine) {
  const std::string first = FileLine("GAME.ZIP", "1024", "01-15-91", "A game");
  const std::string colour = "@X0E" + FileLine("COLOR.ZIP", "10", "01-01-91");
  // None of these lines counts as a file line: a colour code comes first, a name starts with '!',
  // or the month is 00. They stand before the first file line, so the rewrite drops them.
  const std::string head = std::string("\xC9\xCD\xCD Files \xCD\xCD\xBB\r\n") +  // box heading
                           "@X0F" + FileLine("HEAD.ZIP", "1", "01-01-91") +
                           "\r\n" +  // colour code, not a file
                           FileLine("!BANG.ZIP", "1", "01-01-91") + "\r\n" +
                           FileLine("ZERO.ZIP", "1", "00-01-91") + "\r\n";
  // After the first file line everything is kept, also lines that would not count as files, such
  // as the coloured one. A lone CR ends a line, so the CR LF right after it makes an empty one.
  // The NUL is dropped from its line, and the explicit length 13 is needed because a plain literal
  // would stop at it.
  const std::string body = first + "\r\n" + "   continued description\r" +  // a lone CR
                           "\r\n" +                                         // a blank line
                           colour + "\r\n" + "%INCLUDE.TXT\r\n" +
                           std::string("NU\0L.ZIP ok\r\n", 13);
  const std::string last = FileLine("LAST.ZIP", "5", "DELETED");
  const std::string expected = Lines({kInclude, first, "   continued description", "", colour,
                                      "%INCLUDE.TXT", "NUL.ZIP ok", last});

  struct Ending {
    const char* what;
    std::string bytes;
  };
  // Whatever follows the last line, the result is the same: LAST.ZIP ends in one CR LF. Text
  // behind a Ctrl-Z is not copied, so AFTER.ZIP must not appear.
  const Ending endings[] = {
      {"no line end", ""},
      {"a Ctrl-Z and more", "\x1A" + FileLine("AFTER.ZIP", "1", "01-01-91") + "\r\n"},
      {"a lone CR", "\r"},
      {"CR LF", "\r\n"},
  };
  for (const Ending& ending : endings) {
    const std::string old = head + body + last + ending.bytes;
    dir_.Write("DIR1", old);
    dir_.Write("DIR1.BAK", "an older backup");
    std::filesystem::permissions(dir_.Path("DIR1"), std::filesystem::perms(0640));
    // Thirty hours back, so that a backup stamped with the time of the copy could not pass for one
    // that kept the listing's time.
    const auto listed =
        std::filesystem::last_write_time(dir_.Path("DIR1")) - std::chrono::hours(30);
    std::filesystem::last_write_time(dir_.Path("DIR1"), listed);
    // Cleared for each ending, so the path checked below was set by this copy and not by the one
    // before.
    ctx_.trail.backup_path.clear();
    state_ = DirectoryState::kProcessed;

    Copy();
    EXPECT_EQ(state_, DirectoryState::kProcessed) << ending.what;
    EXPECT_EQ(Escaped(dir_.Read("DIR1")), Escaped(expected)) << ending.what;
    // The backup holds the old bytes whole, also what stood behind a Ctrl-Z, and replaces the
    // older backup.
    EXPECT_EQ(dir_.Read("DIR1.BAK"), old) << ending.what;
    // The cast cuts off fractions, so a difference of less than a second still counts as the same
    // time.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                  std::filesystem::last_write_time(dir_.Path("DIR1.BAK")) - listed)
                  .count(),
              0)
        << ending.what;
    EXPECT_EQ(ctx_.trail.backup_path, "DIR1.BAK");
    // The rewritten listing must carry over the mode 0640 given to the old one.
    EXPECT_EQ(std::filesystem::status(dir_.Path("DIR1")).permissions(),
              std::filesystem::perms(0640));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"DIR1", "DIR1.BAK"})) << ending.what;
  }
}

// An include line with another path is treated like a heading: it is dropped with the lines before
// the first file line, and the new one takes its place. The listing never ends up with two.
TEST_F(ListingCopyTest, OlderIncludeLineIsReplaced) {
  const std::string first = FileLine("GAME.ZIP", "1024", "01-15-91");
  dir_.Write("DIR1", "%C:\\OLD\\TRELK\\DIR1.TKL\r\n" + first + "\r\n");
  Copy();
  EXPECT_EQ(state_, DirectoryState::kProcessed);
  EXPECT_EQ(dir_.Read("DIR1"), Lines({kInclude, first}));
}

TEST_F(ListingCopyTest, ListingWithItsIncludeLineIsLeftAlone) {
  const std::string old = Lines({kInclude, "@X0F" + FileLine("HEAD.ZIP", "1", "01-01-91"),
                                 FileLine("GAME.ZIP", "1024", "01-15-91"), "  more text"});
  dir_.Write("DIR1", old);
  ctx_.trail.backup_path = "PREVIOUS.BAK";

  Copy();
  // With the right include line already there, nothing is written: no backup appears and the trail
  // still names the earlier one.
  EXPECT_EQ(state_, DirectoryState::kIncludePresent);
  EXPECT_EQ(dir_.Read("DIR1"), old);
  EXPECT_EQ(ctx_.trail.backup_path, "PREVIOUS.BAK");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DIR1"}));

  // With MakeAllFiles the lines still go into ListingOut.
  ctx_.config.make_all_files = 'Y';
  // The first file line is not counted and "  more text" is, so the count goes from 10 to 11 and
  // 57 - 11 = 46 blank lines fill the page. The coloured line stands before the first file line
  // and is not handed on.
  pages_.page_line_count = 10;
  state_ = DirectoryState::kProcessed;
  Copy();
  EXPECT_EQ(state_, DirectoryState::kIncludePresent);
  EXPECT_EQ(dir_.Read("DIR1"), old);
  EXPECT_FALSE(dir_.Exists("DIR1.BAK"));
  EXPECT_EQ(Escaped(ListingOut()),
            Escaped(Lines({FileLine("GAME.ZIP", "1024", "01-15-91"), "  more text"}) + Blanks(46) +
                    Lines({" ", kSeparator, Footer("1")})));
}

TEST_F(ListingCopyTest, BreaksPagesAt57CountedLines) {
  const std::string first = FileLine("GAME.ZIP", "1024", "01-15-91");
  auto line = [](int k) { return "  line " + std::to_string(k); };
  auto body = [&](int from, int to) {
    std::string bytes;
    for (int k = from; k <= to; ++k) bytes += line(k) + "\r\n";
    return bytes;
  };
  struct Case {
    int lines_after_first;
    std::string listing_out;
    float page_number;
    float page_line_count;
  };
  // The banner left 10 counted lines; the first file line is not counted.
  const Case cases[] = {
      {0, first + "\r\n" + Blanks(47) + Lines({" ", kSeparator, Footer("5")}), 5, 10},
      {47, first + "\r\n" + body(1, 47) + Lines({" ", kSeparator, Footer("5")}), 5, 57},
      {48,
       first + "\r\n" + body(1, 47) + Lines({kSeparator, Footer("5"), kFormFeed, line(48)}) +
           Blanks(56) + Lines({" ", kSeparator, Footer("6")}),
       6, 1},
  };
  ctx_.config.make_all_files = 'Y';
  for (const Case& c : cases) {
    dir_.Write("DIR1", "Heading\r\n" + first + "\r\n" + body(1, c.lines_after_first));
    // Set again for each case, because the copy before moved both values on.
    pages_.page_number = 4;
    pages_.page_line_count = 10;
    Copy();
    EXPECT_EQ(Escaped(ListingOut()), Escaped(c.listing_out)) << c.lines_after_first;
    EXPECT_EQ(pages_.page_number, c.page_number) << c.lines_after_first;
    EXPECT_EQ(pages_.page_line_count, c.page_line_count) << c.lines_after_first;
    EXPECT_EQ(dir_.Read("DIR1"), kInclude + "\r\n" + first + "\r\n" + body(1, c.lines_after_first))
        << c.lines_after_first;
  }
}

// Notes every change of the two line counters.
class CounterLog : public ScreenOutput {
 public:
  // The counters are read back as the screen shows them, from column 64 of rows 18 and 20, so the
  // log sees what an operator would.
  void Update(const ScreenModel& model) override {
    Note('R', model.RowText(18).substr(64), read_);
    Note('W', model.RowText(20).substr(64), write_);
  }
  void Finish(const std::vector<std::string>&, bool) override {}

  std::vector<std::string> events;

 private:
  // Blanks are removed and a value is logged when it differs from the last one. A cleared counter
  // therefore logs the bare letter, and an empty counter at the start logs nothing, since the last
  // value begins empty.
  void Note(char which, const std::string& cells, std::string& last) {
    std::string value;
    for (char c : cells) {
      if (c != ' ') value += c;
    }
    if (value == last) return;
    last = value;
    events.push_back(which + value);
  }
  std::string read_, write_;
};

TEST_F(ListingCopyTest, CountersRunOnAcrossBlocks) {
  // The first file line is not counted, so the listing has one line more than the counters reach.
  // 250 fills one block exactly and 251 leaves a single line for a second block.
  for (int lines : {250, 251}) {
    std::string listing = FileLine("GAME.ZIP", "1024", "01-15-91") + "\r\n";
    for (int k = 1; k <= lines; ++k) listing += "  line\r\n";
    dir_.Write("DIR1", listing);
    CounterLog log;
    StatusScreen screen(&log);
    PassContext ctx(fs_, clock_, screen);
    CopyListing(ctx, nullptr, "DIR1", kHeader);

    // One block of 250 lines is read whole, then written whole.
    std::vector<std::string> expected;
    for (int k = 1; k <= 250; ++k) expected.push_back("R" + std::to_string(k));
    for (int k = 1; k <= 250; ++k) expected.push_back("W" + std::to_string(k));
    // The counters go on from 250 in the second block instead of starting again at 1.
    if (lines == 251) {
      expected.push_back("R251");
      expected.push_back("W251");
    }
    expected.push_back("R");  // cleared at the end
    expected.push_back("W");
    EXPECT_EQ(log.events, expected) << lines;
    EXPECT_LE(ctx.page_buffer.size(), kPageBufferLines);
  }
}

TEST_F(ListingCopyTest, ListingWithoutFileLineIsLeftAsItWas) {
  // Nothing here counts as a file line: a heading, a coloured line, a name starting with a small
  // letter and another include line.
  const std::string old = "Heading\r\n@X0F" + FileLine("HEAD.ZIP", "1", "01-01-91") + "\r\n" +
                          FileLine("zNAME.ZIP", "1", "01-01-91") + "\r\n" + "%OTHER.TKL\r\n";
  dir_.Write("DIR1", old);
  ctx_.config.make_all_files = 'Y';
  pages_.page_number = 2;
  pages_.page_line_count = 10;

  Copy();
  EXPECT_EQ(state_, DirectoryState::kProcessed);
  EXPECT_EQ(dir_.Read("DIR1"), old);
  // The backup is made even though the listing is not rewritten.
  EXPECT_EQ(dir_.Read("DIR1.BAK"), old);
  // The backup is a file of its own, not a second name of the listing.
  EXPECT_FALSE(SameFile(fs_, "DIR1", "DIR1.BAK"));
  EXPECT_EQ(ListingOut(), "");
  // With no first line handed on, no page is begun or closed, so both counts stay as they were.
  EXPECT_EQ(pages_.page_number, 2);
  EXPECT_EQ(pages_.page_line_count, 10);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"ALLFILES", "DIR1", "DIR1.BAK"}));
}

TEST_F(ListingCopyTest, PrivateUploadsOnlyCloseAPage) {
  const std::string first = FileLine("GAME.ZIP", "1024", "01-15-91");
  dir_.Write("DIR1", Lines({first, "  two", "  three"}));
  ctx_.config.make_all_files = 'Y';
  pages_.page_number = 2;
  pages_.page_line_count = 30;  // left by the directory before

  Copy(1001);
  // The listing's own lines are left out, but the page is still filled up and closed: 57 - 30 = 27
  // blanks, then the footer of page 3. The count stays 30, since none of its lines were counted.
  EXPECT_EQ(Escaped(ListingOut()), Escaped(Blanks(27) + Lines({" ", kSeparator, Footer("3")})));
  EXPECT_EQ(pages_.page_number, 3);
  EXPECT_EQ(pages_.page_line_count, 30);
  EXPECT_EQ(dir_.Read("DIR1"), Lines({kInclude, first, "  two", "  three"}));
}

TEST_F(ListingCopyTest, FailedBackupStopsBeforeTheRewrite) {
  const std::string old = Lines({"Heading", FileLine("GAME.ZIP", "1024", "01-15-91")});
  dir_.Write("DIR1", old);
  // A directory under the backup's name makes its creation fail before the listing is touched.
  dir_.MakeDir("DIR1.BAK");  // the BackupFile cannot be created
  try {
    Copy();
    FAIL() << "the rewrite went on without a backup";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kPathFileAccessError);
    EXPECT_EQ(f.dos_path(), "DIR1.BAK");
  }
  EXPECT_TRUE(ScreenShows(screen_.model(), "File Not found"));
  // The trail names the backup path although no backup was written.
  EXPECT_EQ(ctx_.trail.backup_path, "DIR1.BAK");
  EXPECT_EQ(dir_.Read("DIR1"), old);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DIR1", "DIR1.BAK"}));
}

// The real disk without hard links, so that backups are copied, and every
// write to a .BAK file silently stores only half of its bytes.
class ShortBackupDisk : public PosixDisk {
 public:
  // Errors are returned as errno values, with 0 for success; EPERM stands for a disk that refuses
  // links.
  int Link(const std::string&, const std::string&) override { return EPERM; }
  using PosixDisk::Open;
  // Write is given just a descriptor, so the ones opened under a .BAK name are remembered here. A
  // failed open leaves *fd out of the set.
  int Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) override {
    const int result = PosixDisk::Open(host_path, mode, fd, info);
    if (result == 0 && host_path.ends_with(".BAK")) short_.insert(*fd);
    return result;
  }
  int Write(int fd, const char* buffer, std::size_t size) override {
    return PosixDisk::Write(fd, buffer, short_.count(fd) > 0 ? size / 2 : size);
  }
  int Close(int fd) override {
    // A closed descriptor number can be given out again, so it has to leave the set, or writes to
    // some later file would be halved too.
    short_.erase(fd);
    return PosixDisk::Close(fd);
  }

 private:
  std::set<int> short_;
};

TEST_F(ListingCopyTest, IncompleteBackupStopsBeforeTheRewrite) {
  const std::string old = Lines({"Heading", FileLine("GAME.ZIP", "1024", "01-15-91"), "  more"});
  dir_.Write("DIR1", old);
  ShortBackupDisk disk;
  FileSystem fs(disk, DriveMap{}, dir_.path());
  PassContext ctx(fs, clock_, screen_);
  try {
    CopyListing(ctx, nullptr, "DIR1", kHeader);
    FAIL() << "the rewrite read from an incomplete backup";
  } catch (const Failure& f) {
    // The loss is noticed before the backup is read for the rewrite. The short DIR1.BAK stays
    // behind, and the listing keeps its bytes.
    EXPECT_EQ(f.code(), kDeviceIoError);
  }
  EXPECT_EQ(dir_.Read("DIR1"), old);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DIR1", "DIR1.BAK"}));
}

TEST_F(ListingCopyTest, FailureDuringTheRewriteLeavesTheListing) {
  // The 40000-character line is longer than the reader accepts, so the copy fails after the backup
  // was made. The half-done rewrite must leave neither a changed DIR1 nor a file of its own.
  const std::string old = Lines({FileLine("GAME.ZIP", "1024", "01-15-91"), "  fine",
                                 std::string(40000, 'x'), "  never reached"});
  dir_.Write("DIR1", old);
  try {
    Copy();
    FAIL() << "an over-long line was read";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kIllegalFunctionCall);
  }
  EXPECT_EQ(dir_.Read("DIR1"), old);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DIR1", "DIR1.BAK"}));
}

TEST_F(ListingCopyTest, IndexLineOnlyWithMakeAllFiles) {
  // Without MakeAllFiles the stream is not used, so null is allowed.
  WriteIndexLine(nullptr, "Games", 0, false);  // no stream needed
  {
    TextWriter index(fs_, "TEMP.NDX", TextWriter::Mode::kCreate);
    WriteIndexLine(&index, "Games    ", 2, true);
    index.Close();
  }
  EXPECT_EQ(dir_.Read("TEMP.NDX"), "Games" + std::string(55, '.') + " 3\r\n");
}

// A listing of `size` bytes: its first line, then file lines of 100 bytes
// each and a last one of 7 made as long as the size needs; *files is how
// many.
std::string ListingOfSize(std::size_t size, const std::string& first, int* files) {
  std::string text = first + "\r\n";
  *files = 0;
  // Stops with at most 200 bytes left for the last line. The size must be greater than that of the
  // first line with its CR LF, or the unsigned subtraction would wrap.
  while (size - text.size() > 200) {
    text += FileLine("F" + std::to_string(++*files) + ".ZIP", "100", "01-15-91", "a file") + "\r\n";
  }
  std::string last = FileLine("LAST.ZIP", "7", "01-15-91", "the last");
  // Padded with 'z' to what is left, less 2 for the CR LF, so the text comes to exactly the size
  // asked for.
  last.resize(size - text.size() - 2, 'z');
  ++*files;
  return text + last + "\r\n";
}

// What the copy hands on, line by line.
struct LinesSeen : CopiedLines {
  // The first line is recorded like the others, so the text can be compared with the listing's
  // body as a whole.
  void FirstLine(std::string_view line) override { text.append(line).append("\r\n"); }
  void Line(std::string_view line) override { text.append(line).append("\r\n"); }
  void EndOfLines() override {}
  std::string text;
};

// The count and the copy of a listing that fits the listing block take its
// lines from one reading of it (a block, and the read that finds the end),
// on a first run (rewritten) and at night (its include line there), also
// when its text ends at a Ctrl-Z; one byte more is read in blocks (its last
// CR LF split across them) and again for the copy. The listing, the lines
// handed on and the counts are the same either way.
TEST(ListingReadOnce, UpToTheListingBlock) {
  struct Case {
    std::size_t size;
    std::string after;  // behind the last line
    bool read_once;
  };
  // The size counts the text up to the Ctrl-Z; what follows it is added on top.
  const Case cases[] = {
      {kListingBlockSize, "", true},
      {kListingBlockSize + 1, "", false},
      {5000, "\x1A and what a DOS editor left", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    test_support::TempDir dir;
    PosixDisk posix;
    FaultyDisk disk(posix);
    const FileSystem fs(disk, test_support::BoardDrives(dir.path()), dir.path());
    StatusScreen screen(nullptr);
    FixedClock clock(ClockReading{});
    PassContext ctx(fs, clock, screen);
    for (const bool night : {false, true}) {
      SCOPED_TRACE(night ? "night" : "first run");
      int files = 0;
      const std::string text = ListingOfSize(c.size, night ? kInclude : "Files", &files);
      ASSERT_EQ(text.size(), c.size);
      const std::string listing = text + c.after;
      dir.Write("DIR1", listing);
      // The body starts behind the first line, which is a heading on the first run and the include
      // line at night.
      const std::string body = text.substr(text.find("\r\n") + 2);
      const std::unique_ptr<TextReader> reader = ProbeListing(fs, "DIR1");
      ASSERT_NE(reader, nullptr);
      // Taken after the listing was opened, so reads made by ProbeListing are left out. The
      // difference covers the count, the backup and the copy together, so none of them may read
      // the listing again.
      const int reads = disk.count(DiskOp::kRead);
      Tallies tallies;
      TallyListing(*reader, screen, tallies);
      EXPECT_EQ(tallies.online.file_count, static_cast<float>(files));
      // One file line lists 7 bytes and the others 100: with 3 files the sum is 207.
      EXPECT_EQ(tallies.online.byte_sum, 100 * (files - 1) + 7);

      LinesSeen seen;
      // The copy takes the reader the tally has already gone through, which is what lets it use
      // the block read before.
      const CopyResult copy = CopyListing(ctx, &seen, *reader, "DIR1", kHeader);
      // Read once: a block, and the read that finds the end.
      const int count_and_copy = disk.count(DiskOp::kRead) - reads;
      if (c.read_once) {
        EXPECT_EQ(count_and_copy, 2);
      } else {
        EXPECT_GT(count_and_copy, 5);  // two blocks and the end, twice
      }
      EXPECT_EQ(copy.rewritten, !night);
      // The include line is not among the copied lines, so the number equals the file lines.
      EXPECT_EQ(copy.lines_copied, files);
      EXPECT_TRUE(seen.text == body);
      // The rewrite drops what stood behind the Ctrl-Z, while the listing left alone at night
      // keeps it.
      EXPECT_TRUE(dir.Read("DIR1") == (night ? listing : kInclude + "\r\n" + body));
      if (!night) {
        EXPECT_TRUE(dir.Read("DIR1.BAK") == listing);
      }
    }
  }
}

}  // namespace
}  // namespace trelk
