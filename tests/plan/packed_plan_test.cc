// A directory's and a conference's files as the plan packs them: each comes
// back as it was put, whether its host path is spelt as its DOS path (and so
// not held), spelt otherwise, missing, a folder, or kept whole (a failure, a
// case ambiguity, a path not derived from the record).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/names.h"
#include "plan/board_plan.h"
#include "plan/listing_paths.h"
#include "plan/records.h"

namespace trelk {
namespace test_support {
namespace {

// Device 7 is fixed, so two files built here differ in identity only by inode. Size and times keep
// their defaults; a test that needs them sets them on the result.
PlannedFile There(const std::string& dos, const std::string& host, std::uint64_t inode,
                  bool folder = false) {
  PlannedFile file;
  file.dos_path = dos;
  file.host_path = host;
  file.info.exists = true;
  file.info.is_directory = folder;
  file.info.is_regular = !folder;
  file.info.device = 7;
  file.info.inode = inode;
  return file;
}

// The host path is still filled in: a missing file has a place where it would be. Info keeps its
// defaults, which ExpectSame compares as well.
PlannedFile Missing(const std::string& dos, const std::string& host) {
  PlannedFile file;
  file.dos_path = dos;
  file.host_path = host;
  file.missing = true;
  return file;
}

// Failures are compared by presence and code, not by pointer or text, so a failure rebuilt with
// the same code would pass. Size and modification time are not compared here; a test that cares
// about them must check them itself.
void ExpectSame(const PlannedFile& got, const PlannedFile& want, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(got.dos_path, want.dos_path);
  EXPECT_EQ(got.host_path, want.host_path);
  EXPECT_EQ(got.missing, want.missing);
  EXPECT_EQ(got.failure != nullptr, want.failure != nullptr);
  if (got.failure && want.failure) {
    EXPECT_EQ(got.failure->code(), want.failure->code());
  }
  EXPECT_EQ(got.ambiguous, want.ambiguous);
  EXPECT_EQ(got.info.exists, want.info.exists);
  EXPECT_EQ(got.info.is_directory, want.info.is_directory);
  EXPECT_EQ(got.info.is_regular, want.info.is_regular);
  EXPECT_EQ(got.info.device, want.info.device);
  EXPECT_EQ(got.info.inode, want.info.inode);
}

class PackedPlanTest : public ::testing::Test {
 protected:
  // Only drive C is mapped, so a path on D: has no host spelling. Paths without a drive start from
  // /bbs/main.
  PackedPlanTest() {
    place.start_directory = "/bbs/main";
    place.drives.Set('C', "/srv/c/");
    place.config.display_path = "C:\\DISPLAY\\";
  }
  // Plans store a pointer to this member, so it must outlive the plans that a test builds on it.
  PlanPlace place;
};

TEST_F(PackedPlanTest, EachFileOfADirectoryComesBackAsItWasPut) {
  struct Files {
    PlannedFile listing, folder, header, backup, include;
  };
  // The path takes 13 bytes and spaces fill the rest. The padding matters, because the listing
  // field is expected back with it.
  const std::string field = "C:\\FILES\\DIR1                 ";  // 30 bytes, as stored
  // The DOS paths of the folder, header and backup come from the same helpers that derive them
  // from a record, so they count as derived paths. The header's host path follows folder_host,
  // while the backup's stays /srv/c/FILES/DIR1.BAK. With the listing in /srv/c/files, the backup
  // therefore does not share the listing's folder and must still come back in its own letters.
  const auto derived = [&](const std::string& folder_host, const std::string& listing_host) {
    Files files;
    files.listing = There("C:\\FILES\\DIR1", listing_host, 11);
    files.folder = There(HeaderSubdirectoryPath("C:\\FILES\\DIR1"), folder_host, 12, true);
    files.header = There(HeaderFilePath(field), folder_host + "/DIR1.TKL", 13);
    files.backup = Missing(BackupFilePath(field), "/srv/c/FILES/DIR1.BAK");
    files.include = There("C:\\DISPLAY\\1.1", "/srv/c/DISPLAY/1.1", 14);
    return files;
  };
  struct Case {
    const char* what;
    Files files;
  };
  std::vector<Case> cases = {
      {"every name spelt as the record spells it",
       derived("/srv/c/FILES/TRELK", "/srv/c/FILES/DIR1")},
      {"the listing's folder in other letters (its siblings follow it)",
       derived("/srv/c/files/TRELK", "/srv/c/files/DIR1")},
      {"the TRELK folder in other letters", derived("/srv/c/FILES/trelk", "/srv/c/FILES/DIR1")},
  };
  {
    Files files = derived("/srv/c/FILES/TRELK", "/srv/c/FILES/DIR1");
    // Only the missing flag and the info change here. The paths are spelt just as the record gives
    // them, so this shows that absence survives even when the path itself could be worked out
    // again.
    files.folder = Missing(files.folder.dos_path, "/srv/c/FILES/TRELK");
    files.header = Missing(files.header.dos_path, "/srv/c/FILES/TRELK/DIR1.TKL");
    cases.push_back({"a first run: no TRELK folder yet", files});
  }
  {
    Files files = derived("/srv/c/FILES/TRELK", "/srv/c/FILES/DIR1");
    // The backup keeps its missing flag from derived() and gains a failure while losing its host
    // path, so the three must come back independently of one another.
    files.backup.failure = std::make_shared<const Failure>(kBadFileName, "look up", "x");
    files.backup.host_path.clear();
    files.include.ambiguous = {"/srv/c/DISPLAY (also: display)"};
    // The header's host path still lies under the TRELK folder, so its DOS path and host path no
    // longer correspond and neither can be derived from the other.
    files.header.dos_path = "C:\\ELSEWHERE\\DIR1.TKL";
    cases.push_back({"a failure, an ambiguity and a path of its own: kept whole", files});
  }
  {
    // The other four files stay blank. They must come back blank although the fields set below
    // would be enough to derive paths for them.
    Files files;
    files.listing = There("C:\\FILES\\DIR1", "/srv/c/FILES/DIR1", 11);
    cases.push_back({"a conference passed over: its listing only", files});
  }
  // The cases run once with a place and once without. A null place offers no drive map to spell
  // host paths from, yet the results must be the same.
  const std::vector<const PlanPlace*> places = {&place, nullptr};
  for (const PlanPlace* where : places) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (where != nullptr ? "" : " (a plan made by hand)"));
      DirectoryPlan directory;
      directory.conference_number = 2;
      directory.number = 1;
      // The place, numbers and fields go in before the files; this is the only order the test
      // covers.
      directory.place = where;
      directory.SetFields(field, "Files of the first kind        ");
      directory.SetFiles(c.files.listing, c.files.folder, c.files.header, c.files.backup,
                         c.files.include);
      EXPECT_EQ(directory.listing_field(), field);
      EXPECT_EQ(directory.description_field(), "Files of the first kind        ");
      ExpectSame(directory.listing(), c.files.listing, "listing");
      ExpectSame(directory.header_folder(), c.files.folder, "folder");
      ExpectSame(directory.header(), c.files.header, "header");
      ExpectSame(directory.backup(), c.files.backup, "backup");
      ExpectSame(directory.include(), c.files.include, "include");
      // Reading the five files in one call must agree with the single getters checked above.
      const DirectoryFiles all = directory.files();
      ExpectSame(all.listing, c.files.listing, "all: listing");
      ExpectSame(all.header_folder, c.files.folder, "all: folder");
      ExpectSame(all.header, c.files.header, "all: header");
      ExpectSame(all.backup, c.files.backup, "all: backup");
      ExpectSame(all.include, c.files.include, "all: include");
      // One file put again leaves the others as they were.
      const PlannedFile replaced = There("C:\\FILES\\DIR1", "/srv/c/FILES/DIR1", 99);
      directory.SetListing(replaced);
      ExpectSame(directory.listing(), replaced, "listing put again");
      // In the case under /srv/c/files, the new listing lies in /srv/c/FILES, yet the header must
      // stay /srv/c/files/TRELK/DIR1.TKL. A header held only as "beside the listing" would move
      // with it and fail here.
      ExpectSame(directory.header(), c.files.header, "header after");
      ExpectSame(directory.include(), c.files.include, "include after");
      // A copy holds the same.
      const DirectoryPlan copy = directory;
      // The backup is the telling file to check, since one case gives it a failure and an empty
      // host path, which the copy must carry too.
      ExpectSame(copy.backup(), c.files.backup, "backup of the copy");
    }
  }
}

TEST_F(PackedPlanTest, AConferencesFilesAndItsListsSizeAndDateComeBack) {
  ConferencePlan conference;
  conference.place = &place;
  conference.number = 3;
  conference.listing_base = "GAMES";
  // The record starts as spaces, so the fields not written below, such as the private listing's
  // path, read as blank.
  ConferenceRecord record{std::string(kConferenceRecordSize, ' ')};
  for (const auto& [at, field] :
       {std::pair<std::size_t, std::string>{13, "C:\\UP\\GAMES.UPL"}, {97, "C:\\DIRS\\G.LST"}}) {
    // Replacing as many bytes as the text has keeps the offsets of later fields: the 15 characters
    // of the upload path overwrite 15 spaces from offset 13. An insertion would shift the field at
    // 97.
    record.bytes.replace(at, field.size(), field);
  }
  ASSERT_EQ(record.bytes.size(), kConferenceRecordSize);
  conference.SetRecord(record);
  PlannedFile list = There("C:\\DIRS\\G.LST", "/srv/c/DIRS/G.LST", 31);
  // The size and both parts of the time are set because they must come back too; they are checked
  // one by one below, as ExpectSame skips them.
  list.info.size = 960;
  list.info.mtime_seconds = 777;
  list.info.mtime_nanoseconds = 5;
  // The host folder is "up" where the DOS path says "UP". The drive map would give
  // /srv/c/UP/GAMES.UPL, so the true spelling has to be remembered.
  const PlannedFile upload = There("C:\\UP\\GAMES.UPL", "/srv/c/up/GAMES.UPL", 32);
  std::vector<PlannedFile> own;
  // The empty part gives the bare name GAMES. The order counts, since the files are compared by
  // position at the end.
  for (const char* part : {"", names::kOwnIndexExtension, names::kOwnListingExtension,
                           names::kOwnHeadExtension, names::kOwnTailExtension}) {
    own.push_back(Missing(std::string("GAMES") + part, "/bbs/main/GAMES" + std::string(part)));
  }
  conference.SetDirListFile(list);
  conference.SetUploadListing(upload);
  conference.SetOwn(own);
  const PlannedFile got = conference.dir_list_file();
  ExpectSame(got, list, "directory list file");
  EXPECT_EQ(got.info.size, 960);
  EXPECT_EQ(got.info.mtime_seconds, 777);
  EXPECT_EQ(got.info.mtime_nanoseconds, 5);
  ExpectSame(conference.upload_listing(), upload, "upload listing");
  // These two were never set and must stay blank rather than take on a path from the record.
  EXPECT_TRUE(conference.private_listing().blank());
  EXPECT_TRUE(conference.dir_list_out().blank());
  EXPECT_EQ(conference.record().bytes, record.bytes);
  // Its recent uploads directory, held with its files: given back with the
  // conference's upload listing; the private uploads it does not have.
  DirectoryPlan recent;
  recent.kind = DirectoryKind::kRecentUploads;
  recent.conference_number = 3;
  recent.number = kRecentUploadsNumber;
  recent.place = &place;
  recent.SetFields(record.upload_listing_path(), {});
  const PlannedFile header = There("C:\\UP\\GAMES.UPL.TKL", "/srv/c/up/GAMES.UPL.TKL", 33);
  const PlannedFile backup = Missing("C:\\UP\\GAMES.UPL.BAK", "/srv/c/UP/GAMES.UPL.BAK");
  const PlannedFile include = Missing("C:\\DISPLAY\\2.1000", "/srv/c/DISPLAY/2.1000");
  // The folder is passed blank, and files() must later give it back blank. The header lies under
  // /srv/c/up and the backup under /srv/c/UP, so one cannot be placed from the other.
  recent.SetFiles(upload, {}, header, backup, include);
  conference.SetUploads(recent);
  const std::optional<DirectoryPlan> back_recent =
      conference.uploads(DirectoryKind::kRecentUploads);
  ASSERT_TRUE(back_recent.has_value());
  EXPECT_EQ(back_recent->number, kRecentUploadsNumber);
  EXPECT_EQ(back_recent->listing_field(), std::string(record.upload_listing_path()));
  ExpectSame(back_recent->listing(), upload, "uploads listing");
  ExpectSame(back_recent->header(), header, "uploads header");
  ExpectSame(back_recent->backup(), backup, "uploads backup");
  ExpectSame(back_recent->include(), include, "uploads include");
  const DirectoryFiles all = back_recent->files();
  ExpectSame(all.header, header, "uploads header, all at once");
  ExpectSame(all.backup, backup, "uploads backup, all at once");
  EXPECT_TRUE(all.header_folder.blank());
  // Only the recent uploads were set, so asking for the other kind must give no plan rather than
  // an empty one.
  EXPECT_FALSE(conference.uploads(DirectoryKind::kPrivateUploads).has_value());
  ASSERT_TRUE(conference.own_listing());
  const std::vector<PlannedFile> back = conference.own();
  // The sizes must match before the loop, which indexes back by the positions of own.
  ASSERT_EQ(back.size(), own.size());
  for (std::size_t i = 0; i < own.size(); ++i) ExpectSame(back[i], own[i], "own listing file");
}

// Trailing spaces are dropped, a lower-case drive letter and forward slashes are accepted, and
// letter case is kept: c:/files/dir1 gives /srv/c/files/dir1. There is no spelling for an unmapped
// drive, a root or drive-relative path without a full start, a "." or ".." part, or an empty path.
TEST_F(PackedPlanTest, APathIsSpeltOnTheHostOnlyInTheSimpleForms) {
  struct Case {
    const char* dos;
    const char* host;  // empty: no spelling (the lookup's result is held)
  };
  for (const Case& c :
       {Case{"C:\\FILES\\DIR1  ", "/srv/c/FILES/DIR1"}, Case{"c:/files/dir1", "/srv/c/files/dir1"},
        Case{"FILES\\DIR1", "/bbs/main/FILES/DIR1"}, Case{"D:\\FILES\\DIR1", ""},
        Case{"\\FILES\\DIR1", ""}, Case{"C:DIR1", ""}, Case{"C:\\FILES\\..\\DIR1", ""},
        Case{"FILES\\.\\DIR1", ""}, Case{"", ""}}) {
    SCOPED_TRACE(c.dos);
    const std::optional<std::string> host = SpeltHostPath(place, c.dos);
    // A missing result reads as the empty string, so one comparison serves both kinds of row.
    EXPECT_EQ(host.value_or(""), c.host);
  }
}

}  // namespace
}  // namespace test_support
}  // namespace trelk
