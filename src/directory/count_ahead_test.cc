#include "directory/count_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "directory/tally.h"
#include "directory/test_board.h"
#include "fsys/failure.h"
#include "fsys/text_reader.h"
#include "support/faulty_disk.h"

namespace trelk {
namespace {

using testing::FileLine;

std::string Shown(const Tallies& t) {
  std::string text;
  for (const TallyEntry* e : {&t.online, &t.deleted, &t.off_line}) {
    text += std::to_string(e->file_count) + "/" + std::to_string(e->byte_sum) + " ";
  }
  return text;
}

class CountAheadTest : public testing::BoardTest {
 protected:
  // The run's own count of the listing, and what the helper gives for it
  // (nothing, or "-" when none).
  void Compare(const std::string& name, std::string* own, std::string* ahead) {
    TextReader listing(fs_, name, TextReader::kBulkBlockSize);
    const std::optional<Tallies> counted = helper_->Take(listing.host_path(), listing.opened());
    Tallies tallies;
    try {
      TallyListing(listing, screen_, tallies);
      *own = Shown(tallies);
    } catch (const Failure& failure) {
      *own = "failure " + std::to_string(failure.code());
    }
    *ahead = counted ? Shown(*counted) : "-";
  }

  std::unique_ptr<CountAhead> helper_ = CountAhead::Start(disk_);
};

// Only the real disk itself lends a disk to another thread.
TEST(CountAheadStart, OnlyOnThePlainDisk) {
  PosixDisk posix;
  EXPECT_NE(CountAhead::Start(posix), nullptr);
  FaultyDisk faulty(posix);
  EXPECT_EQ(CountAhead::Start(faulty), nullptr);
  struct Derived : PosixDisk {};
  Derived derived;
  EXPECT_EQ(CountAhead::Start(derived), nullptr);
}

// Whatever happens to a listing after it is asked for (left alone, grown,
// rewritten in place, removed), a count the helper gives is the run's own
// count of the listing it opened.
TEST_F(CountAheadTest, ACountGivenIsTheRunsOwn) {
  ASSERT_NE(helper_, nullptr);
  std::mt19937 random(4);
  int given = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
      const std::string name = "L" + std::to_string(round) + "_" + std::to_string(i);
      std::string text = "Heading\r\n";
      const int lines = static_cast<int>(random() % 3000);
      for (int k = 0; k < lines; ++k) {
        static const char* const kStatus[] = {"01-15-91", "DELETED", "OFF-LINE"};
        text += FileLine("F" + std::to_string(k) + ".ZIP", std::to_string(random() % 99999),
                         kStatus[random() % 3]) +
                "\r\n";
      }
      if (random() % 10 == 0) text += std::string(40000, 'x') + "\r\n";  // too long
      dir_.Write(name, text);
      names.push_back(name);
      helper_->Ask(fs_.HostPath(name));
    }
    // Now and then the helper has time to count (a count not done when the
    // run opens the listing is the run's).
    if (random() % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::string& changed = names[random() % 3];
    const unsigned change = static_cast<unsigned>(random() % 4);
    if (change == 1) dir_.Write(changed, dir_.Read(changed) + "MORE.ZIP      1  01-01-91\r\n");
    if (change == 2) {
      std::string text = dir_.Read(changed);  // the same size, another count
      if (const std::size_t at = text.find("OFF-LINE"); at != std::string::npos) {
        text.replace(at, 8, "01-15-91");
      }
      dir_.Write(changed, text);
    }
    if (change == 3) std::remove(dir_.Path(changed).c_str());
    for (const std::string& name : names) {
      if (!dir_.Exists(name)) continue;
      std::string own, ahead;
      Compare(name, &own, &ahead);
      if (ahead != "-") {
        EXPECT_EQ(ahead, own) << name;
        ++given;
      }
    }
  }
  EXPECT_GT(given, 0);
}

// A listing the run opens is counted by the run where the helper was not
// asked for it, or asked for another file.
TEST_F(CountAheadTest, NothingForAListingNotAskedFor) {
  ASSERT_NE(helper_, nullptr);
  dir_.Write("A", FileLine("A.ZIP", "10", "01-01-91") + "\r\n");
  dir_.Write("B", FileLine("B.ZIP", "10", "01-01-91") + "\r\n");
  helper_->Ask(fs_.HostPath("A"));
  std::string own, ahead;
  Compare("B", &own, &ahead);
  EXPECT_EQ(ahead, "-");
}

}  // namespace
}  // namespace trelk

namespace trelk {
namespace {

// Counting ahead stops on a board of small listings and goes on for big ones.
TEST(CountAheadWorth, ByTheMeanSizeOfTheListingsOpened) {
  for (const std::int64_t size : {CountAhead::kWorthwhileBytes - 1, CountAhead::kWorthwhileBytes}) {
    PosixDisk disk;
    const std::unique_ptr<CountAhead> helper = CountAhead::Start(disk);
    ASSERT_NE(helper, nullptr);
    FileInfo opened;
    opened.exists = opened.is_regular = true;
    opened.size = size;
    for (std::int64_t i = 0; i < CountAhead::kTrial; ++i) {
      EXPECT_TRUE(helper->Worthwhile()) << "during the trial";
      helper->Take("/nowhere/" + std::to_string(i), opened);
    }
    EXPECT_EQ(helper->Worthwhile(), size >= CountAhead::kWorthwhileBytes) << size;
  }
}

}  // namespace
}  // namespace trelk
