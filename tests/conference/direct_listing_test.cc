// The MasterListing and the "Y" conferences' listings written in one pass
// against the join of their parts, on many generated runs: whatever the
// listing the last run left (none, the same run's, another run's, a
// stranger's), whatever Ctrl-Z the head, the tail or a banner holds, every
// listing must come out the same, and the parts and temporaries must be
// gone.
#include "conference/direct_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/names.h"
#include "conference/listing_sink.h"
#include "fsys/file_system.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::Escaped;
using test_support::TempDir;

struct PlannedDirectory {
  DirectoryOutcome outcome;
  std::vector<std::string> lines;  // the first file line first
};
using PlannedRun = std::vector<std::vector<PlannedDirectory>>;  // per conference

PlannedRun PlanRun(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  PlannedRun run(static_cast<std::size_t>(1 + pick(4)));
  for (auto& conference : run) {
    const int directories = pick(9);
    for (int d = 0; d < directories; ++d) {
      PlannedDirectory directory;
      DirectoryOutcome& outcome = directory.outcome;
      outcome.kind = pick(8) == 0 ? DirectoryKind::kPrivateUploads : DirectoryKind::kListed;
      outcome.description = "Directory " + std::to_string(pick(100000));
      outcome.listing_description = outcome.description;
      if (pick(25) == 0) outcome.listing_description += "\x1A with a Ctrl-Z";
      outcome.tallies.online.file_count = static_cast<float>(pick(1000));
      const int lines = pick(5) == 0 ? 0 : 1 + pick(300);
      for (int i = 0; i < lines; ++i) {
        directory.lines.push_back("FILE" + std::to_string(i) + ".ZIP  " +
                                  std::to_string(pick(9999)));
      }
      conference.push_back(std::move(directory));
    }
  }
  return run;
}

// Every even-numbered conference has a listing of its own.
char FlagOf(int number) { return number % 2 == 0 ? 'Y' : 'X'; }
std::string OwnBase(int number) { return "OWN" + std::to_string(number); }

void FeedRun(ListingSink& sink, const PlannedRun& run) {
  sink.BeginRun();
  int number = 0;
  for (const auto& conference : run) {
    ConferenceStart start;
    start.number = ++number;
    start.flag = FlagOf(number);
    start.listing_base = OwnBase(number);
    start.name = "Conference " + std::to_string(number);
    start.name_field = start.name;
    sink.BeginConference(start);
    for (const PlannedDirectory& directory : conference) {
      sink.IndexDirectory(directory.outcome);
      CopiedLines* lines = sink.BeginCopy(directory.outcome);
      if (lines != nullptr && !directory.lines.empty()) {
        lines->FirstLine(directory.lines.front());
        for (std::size_t i = 1; i < directory.lines.size(); ++i) lines->Line(directory.lines[i]);
        lines->EndOfLines();
      }
      sink.EndDirectory(directory.outcome);
    }
    sink.EndConference(start);
  }
  sink.EndRun();
}

class DirectListingTest : public ::testing::Test {
 protected:
  DirectListingTest() { config_.make_all_files = 'Y'; }

  // The run in a fresh directory holding the given files; the listings
  // (ALLFILES.TXT and the "Y" conferences') after it by name, and how many
  // of the MasterListing and of the others were written in one pass.
  std::map<std::string, std::string> Run(
      const PlannedRun& run, const std::vector<std::pair<std::string, std::string>>& files,
      bool direct, bool* master_directly = nullptr, int* own_directly = nullptr) {
    TempDir dir;
    for (const auto& [name, bytes] : files) dir.Write(name, bytes);
    PosixDisk disk;
    const FileSystem fs(disk, DriveMap{}, dir.path());
    ListingSink sink(fs, config_, direct);
    FeedRun(sink, run);
    if (master_directly != nullptr) *master_directly = sink.master_written_directly();
    if (own_directly != nullptr) *own_directly = sink.own_written_directly();
    std::map<std::string, std::string> listings;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name != "ALLFILES" && name != "TEMP.NDX" && name.find("trelk-tmp") == name.npos &&
                  !(name.starts_with("OWN") && !name.ends_with(".TXT") && !name.ends_with(".TKL") &&
                    !name.ends_with(".END")))
          << name << " left";
      if (name.ends_with(".TXT")) listings[name] = dir.Read(name);
    }
    return listings;
  }

  Configuration config_;
};

TEST_F(DirectListingTest, OnePassGivesTheJoinedListing) {
  std::mt19937 random(18);
  int direct_runs = 0, joined_runs = 0, own_direct = 0, own_listings = 0;
  for (int n = 0; n < 150; ++n) {
    const PlannedRun run = PlanRun(random);
    std::string head = "The board's files\r\n";
    if (random() % 6 == 0) head += "\x1A saved after the mark";
    if (random() % 8 == 0) head.clear();
    std::string tail = random() % 4 == 0 ? "" : "The end\r\n";
    if (random() % 6 == 0) tail += "\x1A and after";
    std::vector<std::pair<std::string, std::string>> files{{"ALLFILES.TKL", head}};
    if (!tail.empty()) files.emplace_back("ALLFILES.END", tail);
    for (int number = 2; number <= static_cast<int>(run.size()); number += 2) {
      files.emplace_back(OwnBase(number) + ".TKL", "Conference " + std::to_string(number) + head);
      if (!tail.empty()) files.emplace_back(OwnBase(number) + ".END", tail);
      ++own_listings;
    }

    // The listings the last run left: this run's own, another run's, a
    // stranger's, or none.
    const std::map<std::string, std::string> own = Run(run, files, false);
    const auto left_by = [&](const std::map<std::string, std::string>& listings) {
      for (const auto& [name, bytes] : listings) files.emplace_back(name, bytes);
    };
    switch (random() % 4) {
      case 0:
      case 1:
        left_by(own);
        break;
      case 2:
        left_by(Run(PlanRun(random), files, false));
        break;
      default:
        if (random() % 2 == 0) {
          files.emplace_back("ALLFILES.TXT", head + "\r\n\x0C\r\nstranger");
          files.emplace_back("OWN2.TXT", "Conference 2" + head + "\r\n\x0C\r\nstranger");
        }
    }
    const std::map<std::string, std::string> plain = Run(run, files, false);
    bool master_directly = false;
    int own_directly = 0;
    const std::map<std::string, std::string> direct =
        Run(run, files, true, &master_directly, &own_directly);
    ASSERT_EQ(direct.size(), plain.size()) << "run " << n;
    for (const auto& [name, bytes] : plain) {
      ASSERT_TRUE(direct.at(name) == bytes)
          << "run " << n << ", " << name << ": " << Escaped(direct.at(name).substr(0, 400))
          << "\nagainst " << Escaped(bytes.substr(0, 400));
      // Only the listings this run writes come out as this run's.
      if (own.count(name) != 0) {
        ASSERT_EQ(bytes, own.at(name)) << name;
      }
    }
    (master_directly ? direct_runs : joined_runs) += 1;
    own_direct += own_directly;
  }
  // Both ways are taken, often, for either kind of listing.
  EXPECT_GT(direct_runs, 40);
  EXPECT_GT(joined_runs, 40);
  EXPECT_GT(own_direct, own_listings / 5);
  EXPECT_LT(own_direct, own_listings * 4 / 5);
}

// Where the last listing shows the room the head and index take, the body
// goes straight behind it; where the room comes out another size, the parts
// are joined.
TEST_F(DirectListingTest, RoomFromTheLastListing) {
  TempDir dir;
  PosixDisk posix;
  FaultyDisk disk(posix);
  const FileSystem fs(disk, DriveMap{}, dir.path());
  const ListingParts parts{"H", "I", "B", "T", "L.TXT"};
  EXPECT_FALSE(DirectListing::LastFront(fs, parts));  // no listing
  dir.Write("H", "head\r\n");
  dir.Write("L.TXT", "head\r\nindex\r\n\x0C\r\nbody");
  EXPECT_EQ(DirectListing::LastFront(fs, parts), 13);
  dir.Write("L.TXT", "another head\r\nindex\r\n\x0C\r\nbody");
  EXPECT_FALSE(DirectListing::LastFront(fs, parts));
  dir.Write("L.TXT", "head\r\nindex\x0C\r\n");  // not a line of its own
  EXPECT_FALSE(DirectListing::LastFront(fs, parts));
  // The form feed line across the blocks the listing is read in.
  for (const std::size_t at : {65534u, 65535u, 65536u, 200000u}) {
    dir.Write("L.TXT", "head\r\n" + std::string(at - 8, 'i') + "\r\n\x0C\r\nbody");
    EXPECT_EQ(DirectListing::LastFront(fs, parts), static_cast<std::int64_t>(at)) << at;
  }

  for (const std::string index : {"index\r\n", "index2\r\n"}) {
    dir.Write("T", "tail\x1A");
    bool direct = false;
    {
      TextWriter index_part(fs, "I", TextWriter::Mode::kScratch);
      index_part.Write(index);
      DirectListing listing(fs, parts, 13);
      listing.body().Write("\x0C\r\nbody\r\n");
      direct = listing.Finish(index_part);
    }
    EXPECT_EQ(direct, index.size() == 7) << index;
    EXPECT_EQ(dir.Read("L.TXT"), "head\r\n" + index + "\x0C\r\nbody\r\ntail");
  }
}

}  // namespace
}  // namespace trelk
