/*
 * Checks how one line of a listing is read into name, size, date and status, and how a listing is
 * compared with the files of its folders. A FolderAudit is built from a folder's files; a
 * ListingAudit gets pointers to such folders, takes the listing through Line and puts the
 * differences into an AuditDirectory at Finish. The folder itself keeps track of which of its
 * files were listed, so NotListed is asked after the listings that share it have been read.
 */
#include "report/listing_audit.h"

#include <gtest/gtest.h>

#include "support/board.h"

namespace trelk {
namespace {

using test_support::ListingLine;

// Noon of 03-07-1994, local time: its date, a day earlier, the next day.
constexpr std::int64_t kNoon = 763041600;

// Gives the MM-DD-YY form the listings use, from the local calendar day LocalDateOf finds. The
// year keeps two digits: 1994 % 100 prints as 94.
std::string Date(std::int64_t mtime) {
  const CalendarDate d = LocalDateOf(mtime);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", d.month, d.day, d.year % 100);
  return text;
}

TEST(ListedFile, ReadsNameSizeDateAndStatus) {
  struct Case {
    std::string line;
    std::optional<std::string> name;
    std::int64_t size;
    FileStatus status;
    bool dated;
  };
  const Case cases[] = {
      {ListingLine("GAME.ZIP", "12345", "03-07-94", "A game"), "GAME.ZIP", 12345,
       FileStatus::kOnline, true},
      {ListingLine("longname.txt", "7", "12-31-99", "Lower case"), "longname.txt", 7,
       FileStatus::kOnline, true},
      // An eight-digit size starts in column 14.
      {"BIG.ZIP      12345678  03-07-94 Big", "BIG.ZIP", 12345678, FileStatus::kOnline, true},
      {ListingLine("OLD.ZIP", "100", "DELETED", "Gone"), "OLD.ZIP", 100, FileStatus::kDeleted,
       false},
      {ListingLine("TAPE.ZIP", "200", "OFF-LINE", "On tape"), "TAPE.ZIP", 200, FileStatus::kOffLine,
       false},
      // A date of no calendar still marks the line online, but is not compared.
      {ListingLine("ODD.ZIP", "5", "02-30-95", "Odd"), "ODD.ZIP", 5, FileStatus::kOnline, false},
      {"   a heading line", std::nullopt, 0, FileStatus::kNotAFile, false},
      {"%C:\\BBS\\TRELK\\X.TKL", std::nullopt, 0, FileStatus::kNotAFile, false},
      {"", std::nullopt, 0, FileStatus::kNotAFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<ListedFile> file = ReadListedFile(c.line);
    // A line that is no file gives no value, so the size and status in those rows are never
    // compared. A mismatch ends the whole test here, which keeps *c.name below from being read
    // when it is empty.
    ASSERT_EQ(file.has_value(), c.name.has_value());
    if (!file) continue;
    EXPECT_EQ(file->name, *c.name);
    EXPECT_EQ(file->size, c.size);
    EXPECT_EQ(file->status, c.status);
    EXPECT_EQ(file->date.has_value(), c.dated);
  }
}

// One listing against one folder, the folder's files not listed reported
// where it holds listed files (or was named), as the board's audit does.
AuditDirectory Audit(const std::vector<std::string>& lines, const std::vector<FolderFile>& files,
                     const std::unordered_set<std::string>& ignored = {},
                     bool folder_named = false) {
  // The folder is declared before the audit, which is given its address, and so outlives it.
  FolderAudit folder(files, ignored);
  ListingAudit audit({&folder}, folder_named);
  for (const std::string& line : lines) audit.Line(line);
  AuditDirectory result;
  audit.Finish(result);
  // For a folder that holds none of the listed files and was not named, not_listed stays empty;
  // otherwise an unrelated folder would have its whole content reported.
  if (folder_named || folder.holds_listed_files()) result.not_listed = folder.NotListed();
  return result;
}

TEST(ListingAudit, FindsEachKindOfDifference) {
  const std::vector<std::string> lines = {
      "   Games",
      ListingLine("GAME.ZIP", "1000", Date(kNoon), "Matches, in another case on disk"),
      ListingLine("SIZE.ZIP", "2000", Date(kNoon), "One byte off"),
      ListingLine("DATE.ZIP", "3000", Date(kNoon - 86400), "Listed a day early"),
      ListingLine("GONE.ZIP", "4000", Date(kNoon), "Not on disk"),
      ListingLine("DEL.ZIP", "5000", "DELETED", "Deleted: not looked for"),
      ListingLine("TAPE.ZIP", "6000", "OFF-LINE", "Off-line, yet on disk: listed"),
      "                               a continuation line",
  };
  const std::vector<FolderFile> files = {
      {"game.zip", 1000, kNoon},     {"SIZE.ZIP", 2001, kNoon}, {"Date.Zip", 3000, kNoon},
      {"TAPE.ZIP", 6000, kNoon},     {"EXTRA.ZIP", 1, kNoon},   {"FILES.LST", 900, kNoon},
      {"FILES.LST.BAK", 900, kNoon},
  };
  const AuditDirectory d = Audit(lines, files, {"FILES.LST", "FILES.LST.BAK"});
  // Six lines name files, DEL.ZIP and TAPE.ZIP included; the heading and the continuation line do
  // not count.
  EXPECT_EQ(d.listed_files, 6);
  EXPECT_FALSE(d.kept_elsewhere);
  // DEL.ZIP is not on disk either, but its DELETED status keeps it out of this list.
  EXPECT_EQ(d.not_on_disk, std::vector<std::string>{"GONE.ZIP"});
  // Of the seven files on disk, TAPE.ZIP counts as listed despite its OFF-LINE status and the two
  // FILES.LST names are ignored, which leaves EXTRA.ZIP.
  EXPECT_EQ(d.not_listed, std::vector<std::string>{"EXTRA.ZIP"});
  ASSERT_EQ(d.size_differs.size(), 1u);
  EXPECT_EQ(d.size_differs[0].name, "SIZE.ZIP");
  EXPECT_EQ(d.size_differs[0].listed_size, 2000);
  EXPECT_EQ(d.size_differs[0].disk_size, 2001);
  ASSERT_EQ(d.date_differs.size(), 1u);
  EXPECT_EQ(d.date_differs[0].name, "DATE.ZIP");
  EXPECT_EQ(DayNumber(d.date_differs[0].disk_date) - DayNumber(d.date_differs[0].listed_date), 1);
  EXPECT_FALSE(d.Matches());
}

TEST(ListingAudit, AFolderWithNoneOfTheFilesIsReportedOnceAsKeptElsewhere) {
  const std::vector<std::string> lines = {ListingLine("A.ZIP", "1", Date(kNoon), "a"),
                                          ListingLine("B.ZIP", "2", Date(kNoon), "b")};
  const std::vector<FolderFile> files = {{"OTHER.LST", 10, kNoon}};
  const AuditDirectory elsewhere = Audit(lines, files);
  // One flag stands for both missing names, and OTHER.LST is not reported, yet the result still
  // does not count as a match.
  EXPECT_TRUE(elsewhere.kept_elsewhere);
  EXPECT_TRUE(elsewhere.not_on_disk.empty());
  EXPECT_TRUE(elsewhere.not_listed.empty());
  EXPECT_FALSE(elsewhere.Matches());

  // Named by the operator, the folder is where the files must be.
  const AuditDirectory named = Audit(lines, files, {}, true);
  EXPECT_FALSE(named.kept_elsewhere);
  EXPECT_EQ(named.not_on_disk, (std::vector<std::string>{"A.ZIP", "B.ZIP"}));
  EXPECT_EQ(named.not_listed, std::vector<std::string>{"OTHER.LST"});

  // A listing of nothing but deleted files is no sign of files kept elsewhere.
  const AuditDirectory deleted =
      Audit({ListingLine("A.ZIP", "1", "DELETED", "a")}, {{"A.ZIP", 1, kNoon}});
  // A.ZIP is on disk although its line says DELETED, and that is no difference either.
  EXPECT_FALSE(deleted.kept_elsewhere);
  EXPECT_TRUE(deleted.Matches());
}

TEST(ListingAudit, AFolderSharedByTwoListingsHoldsTheFilesOfBoth) {
  FolderAudit folder({{"A.ZIP", 1, kNoon}, {"B.ZIP", 2, kNoon}, {"C.ZIP", 3, kNoon}}, {});
  ListingAudit first({&folder}, false);
  // The listing says a.zip where the disk has A.ZIP, so the name must be found without regard to
  // case.
  first.Line(ListingLine("a.zip", "1", Date(kNoon), "a"));
  ListingAudit second({&folder}, false);
  second.Line(ListingLine("B.ZIP", "2", Date(kNoon), "b"));
  AuditDirectory one, two;
  first.Finish(one);
  second.Finish(two);
  EXPECT_TRUE(one.Matches());
  EXPECT_TRUE(two.Matches());
  EXPECT_TRUE(folder.holds_listed_files());
  // Asked after both listings were read: the first accounts for A.ZIP, the second for B.ZIP. Asked
  // between the two, the folder would still report B.ZIP.
  EXPECT_EQ(folder.NotListed(), std::vector<std::string>{"C.ZIP"});
}

TEST(ListingAudit, TheFirstFolderThatHoldsANameGivesItsSizeAndDate) {
  FolderAudit near({{"X.ZIP", 10, kNoon}}, {});
  FolderAudit far({{"X.ZIP", 99, kNoon}, {"Y.ZIP", 5, kNoon}}, {});
  // The order of the folders decides: near's 10 bytes agree with the listed size, while far's 99
  // would be a size difference. Y.ZIP, absent from near, is found in far.
  ListingAudit audit({&near, &far}, true);
  audit.Line(ListingLine("X.ZIP", "10", Date(kNoon), "x"));
  audit.Line(ListingLine("Y.ZIP", "5", Date(kNoon), "y"));
  AuditDirectory result;
  audit.Finish(result);
  EXPECT_TRUE(result.Matches());
  // Both folders' X.ZIP are the listed file's.
  EXPECT_TRUE(near.NotListed().empty());
  EXPECT_TRUE(far.NotListed().empty());
}

}  // namespace
}  // namespace trelk
