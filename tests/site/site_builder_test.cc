// Building a site that fails at any step of the disk leaves the site that
// was there whole (the old one, or the new one when only the removal of the
// old one failed), and the next build goes through.
#include "site/site_builder.h"

#include <gtest/gtest.h>

#include "fsys/failure.h"
#include "site/directory_pages.h"
#include "site/page_set_parts.h"
#include "site/page_set_plan.h"
#include "support/board.h"
#include "support/faulty_disk.h"
#include "support/sample_site.h"

namespace trelk {
namespace {

using test_support::TempDir;

TEST(SiteBuilder, AFailedBuildLeavesTheOldSiteWhole) {
  TempDir dir;
  test_support::CopySampleBoard(dir);
  ASSERT_EQ(test_support::RunBoard(dir).exit_status, 0);
  PosixDisk posix;
  FaultyDisk disk(posix);
  DriveMap drives;
  drives.Set('C', dir.path());
  const FileSystem fs(disk, drives, dir.Path("BBS"));
  BuildSite(fs, SiteOptions{dir.Path("site"), std::string("Old")});
  const auto old_site = test_support::FolderFiles(dir.Path("site"));
  BuildSite(fs, SiteOptions{dir.Path("new"), std::string("New")});
  const auto new_site = test_support::FolderFiles(dir.Path("new"));
  ASSERT_NE(old_site, new_site);

  const int before = disk.count();
  BuildSite(fs, SiteOptions{dir.Path("site"), std::string("Old")});
  const int steps = disk.count() - before;
  ASSERT_GT(steps, 50);
  int failures = 0;
  for (int n = 1; n <= steps; n += (n < 20 || n > steps - 20) ? 1 : 7) {
    disk.Arm(n, EIO);
    bool failed = false;  // (an include that cannot be read is only a note)
    try {
      BuildSite(fs, SiteOptions{dir.Path("site"), std::string("New")});
    } catch (const Failure&) {
      failed = true;
      ++failures;
    }
    disk.Disarm();
    const auto now = test_support::FolderFiles(dir.Path("site"));
    if (failed) {
      EXPECT_TRUE(now == old_site || now == new_site)
          << "failing step " << n << " of " << steps << ": " << DiskOpName(disk.fired_op()) << " "
          << disk.fired_path() << " now " << now.size();
    }
    // Put the old site back for the next step.
    BuildSite(fs, SiteOptions{dir.Path("site"), std::string("Old")});
    ASSERT_EQ(test_support::FolderFiles(dir.Path("site")), old_site) << "after step " << n;
  }
  EXPECT_GT(failures, 20);
  EXPECT_FALSE(dir.Exists(".site.trelk-site-new"));
  EXPECT_FALSE(dir.Exists(".site.trelk-site-old"));
}

TEST(SiteBuilder, AFolderLeftByAKilledBuildIsClearedAndTheOldSiteKept) {
  TempDir dir;
  test_support::CopySampleBoard(dir);
  ASSERT_EQ(test_support::RunBoard(dir).exit_status, 0);
  ASSERT_EQ(test_support::BuildSampleSite(dir).exit_status, 0);
  const auto old_site = test_support::FolderFiles(dir.Path("site"));
  // A build killed half way: its folder is there, the site untouched.
  dir.Write(".site.trelk-site-new/index.html", "half");
  dir.Write(".site.trelk-site-new/deeper/x.html", "half");
  EXPECT_EQ(test_support::FolderFiles(dir.Path("site")), old_site);
  const auto run = test_support::BuildSampleSite(dir);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(test_support::FolderFiles(dir.Path("site")), old_site);  // same board, same site
  EXPECT_FALSE(dir.Exists(".site.trelk-site-new"));
}

}  // namespace
}  // namespace trelk

namespace trelk {
namespace {

// The sample board with a master listing of megabytes (its pages over and
// over, with an include line now and then).
void MakeBigSampleBoard(const TempDir& dir) {
  test_support::CopySampleBoard(dir);
  ASSERT_EQ(test_support::RunBoard(dir).exit_status, 0);
  const std::string listing = dir.Read("BBS/ALLFILES.TXT");
  const std::size_t first_page = listing.find('\f');
  ASSERT_NE(first_page, std::string::npos);
  std::string big = listing.substr(0, first_page);
  for (int copy = 0; big.size() < 5 * 1024 * 1024; ++copy) {
    big += listing.substr(first_page);
    if (copy % 50 == 7) big += "%C:\\BBS\\DISPLAY\\DIRHEAD\r\n%C:\\BBS\\DISPLAY\\NONE\r\n";
  }
  dir.Write("BBS/ALLFILES.TXT", big);
  PosixDisk disk;
  // (Cut in parts.)
  ASSERT_GT(PlanPageSet(disk, dir.Path("BBS/ALLFILES.TXT"), kMinPartBytes).cuts.size(), 2U);
}

// A listing too long to hold while its totals are counted is read twice;
// its page shows its files as a short one read once shows them.
TEST(SiteBuilder, ALongListingsPageShowsItsFilesAsAShortOnesDoes) {
  TempDir dir;
  test_support::ConfigValues config;
  config.make_all_files = 'Y';
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("CONF.TKL", "X");
  dir.Write("CNAMES.TKL", test_support::ConferenceRecordBytes({"MAIN", "", "", "", "DIRS.DIR"}));
  dir.Write("DIRS.DIR", test_support::DirListFileBytes(
                            {{"FILES\\SHORT", "A few files"}, {"FILES\\LONG", "Many files"}}));
  constexpr int kLong = 14000, kShort = 40;
  std::vector<std::string> lines;
  for (int i = 0; i < kLong; ++i) {
    const std::string n = std::to_string(i);
    lines.push_back(test_support::ListingLine("F" + n + ".ZIP", n, i % 3 ? "01-01-91" : "DELETED",
                                              "file " + n + " of a long listing"));
    if (i % 2) lines.push_back("                               | and more " + n);
    if (i + 1 == kShort) dir.Write("FILES/SHORT", test_support::CrLf(lines));
  }
  dir.Write("FILES/LONG", test_support::CrLf(lines));
  ASSERT_GT(lines.size() * 60, kOnePassLimit);

  PosixDisk disk;
  DriveMap drives;
  drives.Set('C', dir.path());
  const FileSystem fs(disk, drives, dir.path());
  BuildSite(fs, SiteOptions{dir.Path("site"), std::nullopt});
  const std::string short_page = dir.Read("site/d1-1.html");
  std::string long_pages;
  for (int part = 1;
       dir.Exists("site/d1-2" + (part > 1 ? "-" + std::to_string(part) : "") + ".html"); ++part) {
    long_pages += dir.Read("site/d1-2" + (part > 1 ? "-" + std::to_string(part) : "") + ".html");
  }
  // The totals, counted before the rows.
  EXPECT_NE(short_page.find(" 40 files</p>"), std::string::npos);
  EXPECT_NE(short_page.find(">26<td class=\"f7 b1\">0<td class=\"f7 b1\">14\n"), std::string::npos);
  EXPECT_NE(long_pages.find(" 14000 files</p>"), std::string::npos);
  EXPECT_NE(long_pages.find(">9,333<td class=\"f7 b1\">0<td class=\"f7 b1\">4,667\n"),
            std::string::npos);
  for (int i : {0, 1, 2, kShort - 1}) {
    const std::string n = std::to_string(i);
    const std::string row = std::string(i % 3 ? "<tr>" : "<tr class=\"deleted\">") + "<td>F" + n +
                            ".ZIP<td>" + n + "<td>" + (i % 3 ? "01-01-91" : "DELETED") +
                            "<td>file " + n + " of a long listing" +
                            (i % 2 ? " and more " + n : "") + "\n";
    EXPECT_NE(short_page.find(row), std::string::npos) << row;
    EXPECT_NE(long_pages.find(row), std::string::npos) << row;
  }
  EXPECT_NE(long_pages.find("<td>F13999.ZIP<td>13999<td>01-01-91<td>file 13999 of a long listing "
                            "and more 13999\n"),
            std::string::npos);
}

// Built on several threads, the site is the one a single thread builds,
// file for file and byte for byte.
TEST(SiteBuilder, ASiteBuiltOnThreadsIsTheOneBuiltOnOne) {
  TempDir dir;
  MakeBigSampleBoard(dir);
  PosixDisk disk;
  DriveMap drives;
  drives.Set('C', dir.path());
  const FileSystem fs(disk, drives, dir.Path("BBS"));
  const SiteResult one = BuildSite(fs, SiteOptions{dir.Path("one"), std::nullopt});
  const auto expected = test_support::FolderFiles(dir.Path("one"));
  ASSERT_GT(one.html_files, 10);
  ASSERT_GT(one.notes.size(), 20U);
  for (int threads : {2, 6}) {
    SiteOptions options{dir.Path("many"), std::nullopt};
    options.threads = threads;
    const SiteResult many = BuildSite(fs, options);
    EXPECT_EQ(many.pages, one.pages);
    EXPECT_EQ(many.html_files, one.html_files);
    EXPECT_EQ(many.notes, one.notes);
    EXPECT_TRUE(test_support::FolderFiles(dir.Path("many")) == expected) << threads << " threads";
  }
}

}  // namespace
}  // namespace trelk

namespace trelk {
namespace {

// Passes every operation on, but fails (from any thread) the creation of
// files whose names hold a given text, or with `reads` their opening to be
// read.
class FailingCreates : public PosixDisk {
 public:
  explicit FailingCreates(std::string name_part, bool reads = false)
      : name_part_(std::move(name_part)), reads_(reads) {}
  using Disk::Open;
  int Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) override {
    if ((mode == OpenMode::kRead) == reads_ && host_path.find(name_part_) != std::string::npos) {
      return EIO;
    }
    return PosixDisk::Open(host_path, mode, fd, info);
  }

 private:
  std::string name_part_;
  bool reads_;
};

TEST(SiteBuilder, AFailureOnAnyThreadLeavesTheOldSiteWhole) {
  TempDir dir;
  MakeBigSampleBoard(dir);
  PosixDisk posix;
  DriveMap drives;
  drives.Set('C', dir.path());
  BuildSite(FileSystem(posix, drives, dir.Path("BBS")), SiteOptions{dir.Path("site"), "Old"});
  const auto old_site = test_support::FolderFiles(dir.Path("site"));
  // A part of the master listing, a later page file of it, a conference
  // listing, the index; the pages that find a file, made while the text
  // pages are: a directory's page, a work file of the names, a file of the
  // search's words; the master listing that cannot be read (its plan fails,
  // and the look-up of its index lines beside it).
  const struct {
    const char* name_part;
    bool reads;
  } kFailures[] = {{".part-0-1-", false}, {"allfiles-", false},  {"support", false},
                   {"index.html", false}, {"d1-", false},        {".names.", false},
                   {"search-w", false},   {"ALLFILES.TXT", true}};
  for (const auto& failure : kFailures) {
    SCOPED_TRACE(failure.name_part);
    FailingCreates disk(failure.name_part, failure.reads);
    SiteOptions options{dir.Path("site"), "New"};
    options.threads = 4;
    EXPECT_THROW(BuildSite(FileSystem(disk, drives, dir.Path("BBS")), options), Failure);
    EXPECT_TRUE(test_support::FolderFiles(dir.Path("site")) == old_site);
    EXPECT_FALSE(dir.Exists(".site.trelk-site-new"));
  }
}

}  // namespace
}  // namespace trelk
