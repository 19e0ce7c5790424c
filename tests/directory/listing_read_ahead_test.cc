#include "directory/listing_read_ahead.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "directory/header_placement.h"
#include "directory/tally.h"
#include "fsys/text_writer.h"
#include "plan/planned_file.h"
#include "support/directory_board.h"
#include "support/faulty_disk.h"

namespace trelk {
namespace {

using test_support::FileLine;

// A listing of lines file lines of 60 bytes and more.
std::string Listing(int lines, const std::string& status = "01-15-91") {
  std::string text = "Files of the board\r\n";
  for (int k = 1; k <= lines; ++k) {
    text +=
        FileLine("F" + std::to_string(k) + ".ZIP", std::to_string(k), status, "a file") + "\r\n";
  }
  return text;
}

// What the pass's own probe and count give, or the failure they meet.
struct Reading {
  bool found = false;
  Tallies tallies;
  std::optional<Failure> failure;
};

bool operator==(const TallyEntry& a, const TallyEntry& b) {
  return a.file_count == b.file_count && a.byte_sum == b.byte_sum;
}

void ExpectSame(const Reading& a, const Reading& b) {
  EXPECT_EQ(a.found, b.found);
  EXPECT_TRUE(a.tallies.online == b.tallies.online);
  EXPECT_TRUE(a.tallies.deleted == b.tallies.deleted);
  EXPECT_TRUE(a.tallies.off_line == b.tallies.off_line);
  ASSERT_EQ(a.failure.has_value(), b.failure.has_value());
  if (a.failure) {
    EXPECT_EQ(a.failure->code(), b.failure->code());
    EXPECT_EQ(a.failure->message(), b.failure->message());
    EXPECT_EQ(a.failure->dos_path(), b.failure->dos_path());
    EXPECT_EQ(a.failure->host_path(), b.failure->host_path());
  }
}

Reading ReadItself(const FileSystem& fs, const PlannedFile& planned) {
  Reading reading;
  StatusScreen screen(nullptr);
  try {
    const std::unique_ptr<TextReader> listing = ProbeListing(fs, "D:\\DIR1", nullptr, &planned);
    reading.found = listing != nullptr;
    if (listing) TallyListing(*listing, screen, reading.tallies);
  } catch (const Failure& failure) {
    reading.failure = failure;
  }
  return reading;
}

class ListingReadAheadTest : public ::testing::Test {
 protected:
  ListingReadAheadTest()
      : disk_(posix_),
        fs_(disk_, test_support::BoardDrives(dir_.path()), dir_.path()),
        plain_fs_(posix_, test_support::BoardDrives(dir_.path()), dir_.path()) {
    fs_.DeferReplacements(true);  // as in the run
  }

  test_support::TempDir dir_;
  PosixDisk posix_;
  // Counts and fails operations; used by one thread at a time.
  FaultyDisk disk_;
  FileSystem fs_;
  // For tests where the pass and the thread use the disk at once.
  FileSystem plain_fs_;
};

// The pass takes a listing read ahead only where its own probe and count
// would give the same at that point; then the reader holds the whole file,
// and a read or count that failed gives the failure the pass would meet.
TEST_F(ListingReadAheadTest, TakenOnlyWhereThePassWouldReadTheSame) {
  enum class Change { kNone, kReplaced, kGrownInPlace, kReplacementHeldBack, kRemoved };
  struct Case {
    const char* what;
    std::string text;
    Change change;     // after the read ahead, before it is taken
    int failing_read;  // the n-th read fails with EIO (0: none)
    bool taken;
  };
  const std::string big(kListingBlockSize + 1, 'x');
  const Case cases[] = {
      {"a listing", Listing(300), Change::kNone, 0, true},
      {"one ending at a Ctrl-Z", Listing(20) + "\x1A and more", Change::kNone, 0, true},
      {"replaced since", Listing(300), Change::kReplaced, 0, false},
      {"grown in place since", Listing(300), Change::kGrownInPlace, 0, false},
      {"a replacement the run holds back", Listing(300), Change::kReplacementHeldBack, 0, false},
      {"removed since", Listing(300), Change::kRemoved, 0, false},
      {"larger than a listing block", big, Change::kNone, 0, false},
      {"empty", "", Change::kNone, 0, false},
      {"a read that fails", Listing(300), Change::kNone, 1, true},
      {"beginning with Ctrl-Z", "\x1A" + Listing(3), Change::kNone, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("DIR1", c.text);
    const PlannedFile planned = PlanFile(fs_, "D:\\DIR1");
    ASSERT_TRUE(planned.is_file());
    ListingReadAhead ahead(fs_);
    if (c.failing_read > 0) disk_.ArmOn(DiskOp::kRead, c.failing_read, EIO);
    ahead.Add("D:\\DIR1", planned);
    ahead.WaitForAll();
    disk_.Disarm();
    std::optional<TextWriter> held_back;
    switch (c.change) {
      case Change::kNone:
        break;
      case Change::kReplaced:
        dir_.Write("DIR1.NEW", Listing(7));
        std::filesystem::rename(dir_.Path("DIR1.NEW"), dir_.Path("DIR1"));
        break;
      case Change::kGrownInPlace:
        test_support::WriteHostFile(dir_.Path("DIR1"), c.text + Listing(1));
        break;
      case Change::kReplacementHeldBack:
        held_back.emplace(fs_, "D:\\DIR1", TextWriter::Mode::kReplace);
        held_back->Write(Listing(9));
        held_back->Commit();
        break;
      case Change::kRemoved:
        std::filesystem::remove(dir_.Path("DIR1"));
        break;
    }
    const int reads = disk_.count(DiskOp::kRead);
    std::optional<ListingReadAhead::Counted> counted = ahead.Take("D:\\DIR1", planned);
    EXPECT_EQ(disk_.count(DiskOp::kRead), reads);  // read before, if at all
    ASSERT_EQ(counted.has_value(), c.taken);
    EXPECT_EQ(ahead.taken(), c.taken ? 1 : 0);
    if (c.change == Change::kReplacementHeldBack) {
      EXPECT_EQ(dir_.Read("DIR1"), Listing(9));  // put in place, as the probe would
    }
    // What the pass gets either way, against its own reading now (the same
    // read failing again where the read ahead met a failure).
    if (c.failing_read > 0) disk_.ArmOn(DiskOp::kRead, c.failing_read, EIO);
    const Reading itself = ReadItself(fs_, planned);
    disk_.Disarm();
    if (!counted) continue;
    Reading read_ahead;
    read_ahead.found = true;
    read_ahead.tallies = counted->tallies;
    read_ahead.failure = counted->failure;
    ExpectSame(read_ahead, itself);
    if (!counted->failure) {
      ASSERT_NE(counted->reader, nullptr);
      EXPECT_TRUE(counted->reader->HoldsWholeFile());
      std::string line;
      counted->reader->ReadTextLine(line);
      EXPECT_EQ(line, "Files of the board");
    }
  }
}

// Listings are taken in the order given; one the pass passes over is thrown
// away, one never given is read by the pass itself.
TEST_F(ListingReadAheadTest, TakesInTheOrderGiven) {
  std::vector<PlannedFile> planned;
  for (const char* name : {"A", "B", "C", "D"}) {
    dir_.Write(name, Listing(5));
    planned.push_back(PlanFile(plain_fs_, std::string("D:\\") + name));
  }
  ListingReadAhead ahead(plain_fs_);
  for (std::size_t k = 0; k < 3; ++k) ahead.Add(planned[k].dos_path, planned[k]);
  ahead.WaitForAll();
  EXPECT_FALSE(ahead.Take("D:\\D", planned[3]));  // never given: the others stay
  EXPECT_TRUE(ahead.Take("D:\\B", planned[1]));   // A thrown away
  EXPECT_FALSE(ahead.Take("D:\\A", planned[0]));
  EXPECT_TRUE(ahead.Take("D:\\C", planned[2]));
  EXPECT_EQ(ahead.added(), 3);
  EXPECT_EQ(ahead.taken(), 2);
}

// While the listings the pass comes to are short, none is given to the
// thread; once they are long again, they are.
TEST_F(ListingReadAheadTest, LeavesShortListingsToThePass) {
  dir_.Write("A", Listing(5));
  const PlannedFile planned = PlanFile(plain_fs_, "D:\\A");
  ListingReadAhead ahead(plain_fs_);
  EXPECT_TRUE(ahead.Worthwhile());
  for (int k = 0; k < 20; ++k) ahead.NoteListing(700);
  EXPECT_FALSE(ahead.Worthwhile());
  ahead.Add("D:\\A", planned);
  EXPECT_EQ(ahead.added(), 0);
  EXPECT_FALSE(ahead.Take("D:\\A", planned));
  for (int k = 0; k < 20; ++k) ahead.NoteListing(64 * 1024);
  EXPECT_TRUE(ahead.Worthwhile());
  ahead.Add("D:\\A", planned);
  EXPECT_EQ(ahead.added(), 1);
  ahead.WaitForAll();
  EXPECT_TRUE(ahead.Take("D:\\A", planned));
}

// However many listings are given, the blocks read and not taken stay within
// the bound: two listings of 2 MiB blocks are read, the third waits until
// one is taken.
TEST_F(ListingReadAheadTest, HoldsBoundedBlocks) {
  const std::string text = Listing(40000);  // over 1.5 MiB: a block of 2 MiB
  ASSERT_GT(text.size(), 1024u * 1024u * 3 / 2);
  std::vector<PlannedFile> planned;
  for (int k = 0; k < 4; ++k) {
    const std::string name = "L" + std::to_string(k);
    dir_.Write(name, text);
    planned.push_back(PlanFile(plain_fs_, "D:\\" + name));
  }
  ListingReadAhead ahead(plain_fs_);
  for (const PlannedFile& file : planned) {
    ASSERT_TRUE(ahead.HasRoom());
    ahead.Add(file.dos_path, file);
  }
  EXPECT_FALSE(ahead.HasRoom());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ahead.most_held() < ListingReadAhead::kAheadBytes &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Time enough for two more reads, were they let go on.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ahead.most_held(), ListingReadAhead::kAheadBytes);
  for (std::size_t k = 0; k < planned.size(); ++k) {
    if (k == 2) ahead.WaitForAll();  // the two held taken: room for the others
    const std::optional<ListingReadAhead::Counted> counted =
        ahead.Take(planned[k].dos_path, planned[k]);
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->tallies.online.file_count, 40000);
  }
  EXPECT_EQ(ahead.most_held(), ListingReadAhead::kAheadBytes);
  EXPECT_EQ(ahead.taken(), 4);
}

}  // namespace
}  // namespace trelk
