// A whole run over a directory list of more than a thousand records: its
// directories 1000, 1001 and 1002 share their numbers with the upload
// listings, and are listed like every other directory of the list. Which
// lines go into the listing follows the kind of directory, not its number:
// only the private uploads' lines stay out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/board_run.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::BoardRun;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::DirValues;
using test_support::Escaped;
using test_support::ListingLine;
using test_support::TempDir;

std::size_t Occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++n;
  }
  return n;
}

TEST(LongDirectoryListRun, DirectoriesPastAThousandAreListedAndThePrivateUploadsAreNot) {
  TempDir dir;
  ConfigValues config;
  config.make_all_files = 'Y';
  config.recent_uploads = 'Y';
  config.private_uploads = 'Y';
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("CONF.TKL", "X");
  dir.Write("CNAMES.TKL", test_support::ConferenceRecordBytes(
                              {"MAIN BOARD", "FILES\\RECENT", "FILES\\PRIVATE", "", "DIRS1.DIR"}));
  // Directories 1 to 999 have no listing; 1000 to 1002 have one each.
  std::vector<DirValues> dirs(999, DirValues{"GONE\\NONE", "Nothing here"});
  for (int d = 1000; d <= 1002; ++d) {
    const std::string n = std::to_string(d);
    dirs.push_back({"FILES\\D" + n, "Area " + n});
    dir.Write("FILES/D" + n, CrLf({ListingLine("F" + n + ".ZIP", "10", "01-01-91", "in " + n)}));
  }
  dir.Write("DIRS1.DIR", test_support::DirListFileBytes(dirs));
  dir.MakeDir("GONE");
  dir.Write("FILES/RECENT", CrLf({ListingLine("NEW.ZIP", "20", "01-01-91", "recent")}));
  const std::string private_line = ListingLine("SECRET.ZIP", "30", "01-01-91", "private");
  dir.Write("FILES/PRIVATE", CrLf({private_line}));

  BoardRun run;
  test_support::RunBoardIn(dir, run);
  ASSERT_EQ(run.report_line(9), "");

  const std::string all = dir.Read("ALLFILES.TXT");
  struct Listed {
    std::string line;
    std::string title;  // its banner's, and its index line's
    std::string page;
  };
  const std::vector<Listed> listed = {
      {ListingLine("F1000.ZIP", "10", "01-01-91", "in 1000"), "Area 1000", "1"},
      {ListingLine("F1001.ZIP", "10", "01-01-91", "in 1001"), "Area 1001", "2"},
      {ListingLine("F1002.ZIP", "10", "01-01-91", "in 1002"), "Area 1002", "3"},
      {ListingLine("NEW.ZIP", "20", "01-01-91", "recent"), "MAIN BOARD Recent Uploads", "4"},
  };
  for (const Listed& l : listed) {
    EXPECT_EQ(Occurrences(all, l.line + "\r\n"), 1u) << l.title;
    EXPECT_EQ(Occurrences(all, "\xC4" + l.title + "\xC4"), 1u) << l.title << ": its banner";
    const std::string dots(60 - l.title.size(), '.');
    EXPECT_EQ(Occurrences(all, l.title + dots + " " + l.page + "\r\n"), 1u)
        << l.title << ": its index line";
  }
  // The private uploads were handled (their HeaderFile and include line),
  // and none of their lines went into the listing.
  EXPECT_TRUE(dir.Exists("FILES/PRIVATE.TKL"));
  EXPECT_EQ(dir.Read("FILES/PRIVATE"), "%FILES\\PRIVATE.TKL\r\n" + private_line + "\r\n");
  EXPECT_EQ(Occurrences(all, "SECRET.ZIP"), 0u) << Escaped(all.substr(0, 2000));
}

}  // namespace
}  // namespace trelk
