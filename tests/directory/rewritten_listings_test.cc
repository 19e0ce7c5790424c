#include "directory/rewritten_listings.h"

#include <gtest/gtest.h>

#include <string>

#include "directory/header_registry.h"
#include "directory/made_folders.h"

namespace trelk {
namespace {

FileInfo File(std::uint64_t device, std::uint64_t inode, std::uint64_t size,
              std::uint64_t seconds) {
  FileInfo file;
  file.exists = true;
  file.is_regular = true;
  file.device = device;
  file.inode = inode;
  file.size = static_cast<std::int64_t>(size);
  file.mtime_seconds = static_cast<std::int64_t>(seconds);
  file.mtime_nanoseconds = static_cast<std::int64_t>(inode * 7919 % 1000000000);
  return file;
}

std::string ListingPath(std::uint64_t i) {
  return "/srv/bbs/AREA" + std::to_string(i / 1000) + "/DIR" + std::to_string(i % 1000) +
         "/FILES.LST";
}

// What a run of 20,000 directories remembers: every listing before and
// after its rewrite, every backup with its listing's path (the paths in
// many chunks), every HeaderFile; all found again, nothing else, in a few
// dozen bytes a directory (their fields are 150).
TEST(RewrittenListings, AsManyAsABoardHoldsInAFewBytesEach) {
  constexpr std::uint64_t kDirectories = 20000;
  RewrittenListings rewritten;
  HeaderRegistry headers;
  const auto old_file = [](std::uint64_t i) {
    return File(2049, 100000 + 4 * i, 5000 + i % 300, 1700000000);
  };
  const auto new_file = [](std::uint64_t i) {
    return File(2049, 900000 + 4 * i, 5100 + i % 300, 1800000000 + i / 50);
  };
  const auto backup = [](std::uint64_t i) {
    return File(2049, 100000 + 4 * i + 1, 5000, 1700000000);
  };
  const auto header = [](std::uint64_t i) {
    return File(2049, 100000 + 4 * i + 2, 800, 1800000000);
  };
  for (std::uint64_t i = 0; i < kDirectories; ++i) {
    rewritten.RememberListing(old_file(i), new_file(i));
    rewritten.RememberBackup(backup(i), ListingPath(i));
    headers.Remember(header(i));
  }
  for (std::uint64_t i = 0; i < kDirectories; i += 13) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(rewritten.Rewritten(old_file(i)));
    EXPECT_TRUE(rewritten.Rewritten(new_file(i)));
    FileInfo since = new_file(i);
    since.size += 1;  // written in place since
    EXPECT_FALSE(rewritten.Rewritten(since));
    FileInfo elsewhere = new_file(i);
    elsewhere.device = 2050;  // the same inode on another device
    EXPECT_FALSE(rewritten.Rewritten(elsewhere));
    EXPECT_FALSE(rewritten.MadeBackupForAnother(backup(i), ListingPath(i)));
    EXPECT_TRUE(rewritten.MadeBackupForAnother(backup(i), ListingPath(i + 1)));
    EXPECT_FALSE(rewritten.MadeBackupForAnother(header(i), ListingPath(i + 1)));
    EXPECT_TRUE(headers.WrittenThisRun(header(i)));
    EXPECT_FALSE(headers.WrittenThisRun(backup(i)));
  }
  EXPECT_LT(rewritten.bytes() + headers.bytes(), kDirectories * 64);
}

// The TRELK folders a first run makes, one a listing folder: each found
// again and no other, in a few dozen bytes each (a set of strings took
// about 130).
TEST(MadeFolders, AsManyAsABoardHoldsInAFewBytesEach) {
  constexpr int kFolders = 20000;
  const auto folder = [](int i) {
    return "/SRV/BBS/AREA" + std::to_string(i / 1000) + "/DIR" + std::to_string(i % 1000) +
           "/TRELK";
  };
  MadeFolders made;
  for (int i = 0; i < kFolders; i += 2) made.Add(folder(i));
  for (int i = 0; i < kFolders; ++i) EXPECT_EQ(made.Has(folder(i)), i % 2 == 0) << i;
  EXPECT_FALSE(made.Has("/SRV/BBS"));
  EXPECT_LT(made.bytes(), std::size_t{kFolders / 2} * 32);
}

}  // namespace
}  // namespace trelk
