// The checks over hand-built plans: which board stops, with which failure,
// naming which files; and which board passes.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plan/output_check.h"
#include "plan/own_listings_check.h"

namespace trelk {
namespace {

// A file there (inode > 0) or not there yet (inode 0), on device 1.
PlannedFile File(const std::string& dos, std::uint64_t inode = 0) {
  PlannedFile file;
  file.dos_path = dos;
  // The host path copies the DOS path's letters, so names that differ only in case get different
  // host paths unless a case sets them equal.
  file.host_path = "/bbs/" + dos;
  file.missing = inode == 0;
  file.info.exists = inode != 0;
  file.info.is_regular = inode != 0;
  file.info.device = 1;
  file.info.inode = inode;
  return file;
}

// The file has no host path and is not marked missing: the lookup failed, so nothing is known
// about it. The path given to the Failure is what its dos_path() returns, which the
// FirstPlannedStop test compares.
PlannedFile Unmapped(const std::string& dos) {
  PlannedFile file;
  file.dos_path = dos;
  file.failure = std::make_shared<const Failure>(kDeviceUnavailable, "look up", dos);
  return file;
}

// An inode of 0 for the header or backup means that it is not there yet. The names hang on the
// listing's: DIR1.TXT gets DIR1.TXT.HDR and DIR1.TXT.BAK. The header folder stays blank.
DirectoryPlan Listed(int number, PlannedFile listing, std::uint64_t header = 0,
                     std::uint64_t backup = 0) {
  DirectoryPlan directory;
  directory.number = number;
  directory.SetFiles(listing, {}, File(listing.dos_path + ".HDR", header),
                     File(listing.dos_path + ".BAK", backup),
                     File("DISPLAY\\0." + std::to_string(number)));
  return directory;
}

// Own listing files are given only to a Y conference after the first whose base name is not empty.
// The DirectoryListFile to be written is left blank, so a test that would stop on that must set
// it.
ConferencePlan Conference(int number, char flag, const std::string& base,
                          std::vector<DirectoryPlan> directories) {
  ConferencePlan conference;
  conference.number = number;
  conference.selected = conference.flag = flag;
  conference.listing_base = base;
  conference.SetDirListFile(
      File("DIRS" + std::to_string(number) + ".LST", 900 + static_cast<std::uint64_t>(number)));
  conference.dir_list_present = true;
  conference.directories = std::move(directories);
  if (flag == 'Y' && number > 1 && !base.empty()) {
    std::vector<PlannedFile> own;
    // Cases pick these by position: 0 is the body with the bare name, 2 is the .TXT listing.
    for (const char* part : {"", ".NDX", ".TXT", ".TKL", ".END"}) own.push_back(File(base + part));
    conference.SetOwn(own);
  }
  return conference;
}

// Puts file in the place of own listing file k.
void SetOwnFile(ConferencePlan& conference, std::size_t k, const PlannedFile& file) {
  // The own files are set as a whole, so they are read out, changed and put back. k must be below
  // their number; a conference built with flag X has none.
  std::vector<PlannedFile> own = conference.own();
  own[k] = file;
  conference.SetOwn(own);
}

// Conference 1 "X" with DIR1.TXT (inode 11), conference 2 "Y" named GAMES with
// ARCADE.TXT (inode 21); the MasterListing, the Bulletin and the lists made.
BoardPlan Board() {
  BoardPlan plan;
  plan.config.make_all_files = plan.config.make_bulletin = plan.config.make_dir_list = 'Y';
  plan.config.recent_uploads = plan.config.private_uploads = 'N';
  // Inodes tell the files apart: 1 to 5 for the board's files, 11 and 21 for the two listings, 901
  // and 902 for the directory lists. The unaltered board has no two alike, and a case makes a
  // collision by giving an output a number already in use. ALLFILES and TEMP.NDX have none, as
  // they are not there yet.
  plan.config_file = File("TRELK.CNF", 1);
  plan.table = File("CNAMES.TKL", 2);
  plan.selection = File("CONF.TKL", 3);
  plan.tables_present = true;
  plan.master_body = File("ALLFILES");
  plan.master_index = File("TEMP.NDX");
  plan.master_listing = File("ALLFILES.TXT", 4);
  plan.bulletin = File("BULLETIN.TXT", 5);
  plan.conferences.push_back(Conference(1, 'X', "MAIN", {Listed(1, File("DIR1.TXT", 11))}));
  plan.conferences.push_back(Conference(2, 'Y', "GAMES", {Listed(1, File("ARCADE.TXT", 21))}));
  // Both counts must follow the conferences. Cases that add a third, passed-over conference raise
  // table_records to 3 and leave selected at 2.
  plan.table_records = plan.selected = 2;
  return plan;
}

struct Case {
  const char* name;
  // Applied to a fresh Board(), so no case sees another's change.
  std::function<void(BoardPlan&)> change;
  int code;             // 0: the check passes
  const char* message;  // a part of the failure's text
};

// CheckOwnListings reports by throwing; this turns the throw into a value so that passing and
// failing cases share one loop. Another type of exception is not caught and fails the test.
std::optional<Failure> OwnListingsFailure(const BoardPlan& plan) {
  try {
    CheckOwnListings(plan);
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

TEST(OwnListingsCheck, StopsAConferenceWhoseListingWouldReplaceABoardFile) {
  const std::vector<Case> cases = {
      {"a board with no collision", [](BoardPlan&) {}, 0, ""},
      {"a Y conference named ALLFILES",
       [](BoardPlan& p) { SetOwnFile(p.conferences[1], 2, File("ALLFILES.TXT", 4)); }, kBadFileName,
       "would replace the MasterListing's ALLFILES.TXT"},
      {"a name that gives no base name",
       [](BoardPlan& p) {
         // The base name and the own files are cleared together, which is the state Conference()
         // gives a conference without a base name.
         p.conferences[1].listing_base.clear();
         p.conferences[1].SetOwn({});
       },
       kBadFileName, "the name of conference 2 gives no listing base name"},
      {"a body that is a passed-over conference's listing, letter case aside",
       [](BoardPlan& p) {
         // The listing "games" and the body "GAMES" differ in path but share inode 31, so the
         // match has to come from the file's identity. A passed-over conference's listing is still
         // protected from being replaced.
         p.conferences.push_back(Conference(3, 'N', "", {Listed(1, File("games", 31))}));
         SetOwnFile(p.conferences[1], 0, File("GAMES", 31));
         p.table_records = 3;
       },
       kBadFileName, "the listing of directory 1 of conference 3 games"},
      {"a name not there yet that differs only in case from a listing",
       [](BoardPlan& p) {
         PlannedFile lower = File("dir1.txt");
         lower.host_path = "/bbs/DIR1.TXT";
         // Neither file exists now, so there are no inodes to match. The DOS paths differ in case
         // and only the host path /bbs/DIR1.TXT is shared.
         p.conferences[0].directories[0].SetListing(File("DIR1.TXT"));
         SetOwnFile(p.conferences[1], 0, lower);
       },
       kBadFileName, "the listing of directory 1 of conference 1"},
      {"an unmapped drive the run reads comes first",
       [](BoardPlan& p) {
         // The plan holds two problems, this unmapped listing and the ALLFILES.TXT collision
         // below. Expecting kDeviceUnavailable fixes which one is reported.
         p.conferences[0].directories.push_back(Listed(2, Unmapped("Q:\\X.TXT")));
         SetOwnFile(p.conferences[1], 2, File("ALLFILES.TXT", 4));
       },
       kDeviceUnavailable, "Q:\\X.TXT"},
      {"an unmapped drive of a conference passed over",
       [](BoardPlan& p) {
         // The same unmapped listing stops nothing here, because conference 3 has flag N and its
         // listing is not read.
         p.conferences.push_back(Conference(3, 'N', "", {Listed(1, Unmapped("Q:\\X.TXT"))}));
         p.table_records = 3;
       },
       0, ""},
      {"the list of new files over a listing, before the conference's own",
       [](BoardPlan& p) {
         p.inputs.new_files_list = true;
         // Inode 21 is ARCADE.TXT, the listing of conference 2. The own listing collides as well,
         // and the expected text shows that the list of new files is checked first.
         p.new_files = File("NEWFILES.TXT", 21);
         SetOwnFile(p.conferences[1], 2, File("ALLFILES.TXT", 4));
       },
       kBadFileName, "the list of new files would replace the listing of directory 1"},
      {"no MasterListing: the own listings are not made",
       [](BoardPlan& p) {
         // The collision below is the one that stops the run in the ALLFILES case; with this
         // setting off, it must not.
         p.config.make_all_files = 'N';
         SetOwnFile(p.conferences[1], 2, File("ALLFILES.TXT", 4));
       },
       0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardPlan plan = Board();
    c.change(plan);
    const std::optional<Failure> failure = OwnListingsFailure(plan);
    if (c.code == 0) {
      // The streamed text is evaluated only when the expectation fails, and then there is a
      // failure to dereference.
      EXPECT_FALSE(failure) << failure->what();
      continue;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), c.code) << failure->what();
    EXPECT_NE(std::string(failure->what()).find(c.message), std::string::npos) << failure->what();
  }
}

TEST(OutputCheck, FindsTheFirstOutputOverAFileTheRunReads) {
  // The backup cases turn on the inode: 21 is another directory's listing and collides, while 11
  // is the very listing being backed up, as a second name for one file, and passes.
  const std::vector<Case> cases = {
      {"a board with no collision", [](BoardPlan&) {}, 0, ""},
      {"a BulletinPath naming a listing",
       [](BoardPlan& p) { p.bulletin = File("BULLETIN.TXT", 21); }, kBadFileName,
       "the Bulletin BULLETIN.TXT would replace the listing of directory 1 of conference 2"},
      {"a header file over the conference table",
       [](BoardPlan& p) { p.conferences[0].directories[0].SetHeader(File("CNAMES.TKL", 2)); },
       kBadFileName, "the header file of directory 1 of conference 1"},
      {"a backup over another directory's listing",
       [](BoardPlan& p) { p.conferences[0].directories[0].SetBackup(File("DIR1.TXT.BAK", 21)); },
       kBadFileName, "the backup of the listing of directory 1 of conference 1"},
      {"a backup that is its own listing's second name",
       [](BoardPlan& p) { p.conferences[0].directories[0].SetBackup(File("DIR1.TXT.BAK", 11)); }, 0,
       ""},
      {"two conferences sharing one DirectoryListFile",
       [](BoardPlan& p) {
         // Both outputs share inode 40. Two outputs on one file are allowed; only an output over a
         // file the run reads counts.
         p.conferences[0].SetDirListOut(File("DIRS.TXT", 40));
         p.conferences[1].SetDirListOut(File("DIRS.TXT", 40));
       },
       0, ""},
      {"a passed-over conference's header files are no outputs",
       [](BoardPlan& p) {
         p.conferences[1].flag = p.conferences[1].selected = 'N';
         // The flag is changed after the conference was built, so the own files it got as a Y
         // conference must be removed by hand.
         p.conferences[1].SetOwn({});
         // This is the header collision that stops an X conference above. Here it passes, since a
         // passed-over conference writes no header files.
         p.conferences[1].directories[0].SetHeader(File("CNAMES.TKL", 2));
       },
       0, ""},
      {"the summary over the selection file",
       [](BoardPlan& p) {
         p.summary = File("CONF.TKL", 3);
         // File() would leave the DOS path as CONF.TKL. Both paths are set to the host form
         // because the expected message names the summary by it.
         p.summary.dos_path = p.summary.host_path = "/bbs/CONF.TKL";
       },
       kBadFileName, "the run's summary /bbs/CONF.TKL would replace the selection file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardPlan plan = Board();
    c.change(plan);
    const std::optional<OutputCollision> found = FindOutputOverInput(plan);
    if (c.code == 0) {
      EXPECT_FALSE(found) << found->failure.what();
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->failure.code(), c.code);
    EXPECT_NE(std::string(found->failure.what()).find(c.message), std::string::npos)
        << found->failure.what();
    // The expected flag is read from the case's name, so a case about the summary must have
    // "summary" in its name and other failing cases must not.
    EXPECT_EQ(found->summary, std::string(c.name).find("summary") != std::string::npos);
  }
}

// Early stops are the unmapped drives, known from the lookup alone. A list file that cannot be
// read or a blank output name is reported with early false, as the run meets it only on reaching
// that conference.
TEST(FirstPlannedStop, TheFirstFailureTheRunWouldMeetAndWhetherItComesFirst) {
  struct StopCase {
    const char* name;
    std::function<void(BoardPlan&)> change;
    int code;  // 0: none
    bool early;
    const char* path = "";  // the path the failure names, when told
  };
  const std::vector<StopCase> cases = {
      {"a board the run passes whole", [](BoardPlan&) {}, 0, false},
      {"a listing on an unmapped drive",
       [](BoardPlan& p) {
         p.conferences[1].directories.push_back(Listed(2, Unmapped("Q:\\X.TXT")));
       },
       kDeviceUnavailable, true},
      {"a directory list file on an unmapped drive before it",
       [](BoardPlan& p) {
         // Both unmapped files give the same code, so only the path shows that conference 1's list
         // file was chosen over conference 2's listing.
         p.conferences[0].SetDirListFile(Unmapped("Q:\\DIRS1.LST"));
         p.conferences[0].dir_list_present = false;
         p.conferences[1].directories.push_back(Listed(2, Unmapped("R:\\X.TXT")));
       },
       kDeviceUnavailable, true, "Q:\\DIRS1.LST"},
      {"a directory list file that is a FIFO: met where the run meets it",
       [](BoardPlan& p) {
         p.conferences[0].dir_list_present = false;
         // This failure belongs to conference 1, so it wins over the unmapped listing of
         // conference 2, although that one alone would be an early stop.
         p.conferences[0].not_a_file =
             std::make_shared<const Failure>(kPathFileAccessError, "open for reading");
         p.conferences[1].directories.push_back(Listed(2, Unmapped("Q:\\X.TXT")));
       },
       kPathFileAccessError, false},
      {"a blank DirectoryListFile: met where the run meets it",
       [](BoardPlan& p) {
         // The blank output is reported before the unmapped listing of the same conference, so the
         // list file's name comes ahead of the directories.
         p.conferences[1].SetDirListOut(PlannedFile{});
         p.conferences[1].directories.push_back(Listed(2, Unmapped("Q:\\X.TXT")));
       },
       kBadFileName, false},
      {"an unmapped listing of a conference passed over",
       [](BoardPlan& p) {
         p.conferences[1].flag = p.conferences[1].selected = 'N';
         p.conferences[1].directories.push_back(Listed(2, Unmapped("Q:\\X.TXT")));
       },
       0, false},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoardPlan plan = Board();
    for (ConferencePlan& conference : plan.conferences) {
      // Board() leaves these outputs blank, and a blank one is itself a stop. They are filled in
      // before the change runs, so that the blank case can clear one again.
      conference.SetDirListOut(File("DIRS" + std::to_string(conference.number) + ".TXT"));
    }
    c.change(plan);
    const std::optional<PlannedStop> stop = FirstPlannedStop(plan);
    if (c.code == 0) {
      EXPECT_FALSE(stop) << stop->failure.what();
      continue;
    }
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->failure.code(), c.code) << stop->failure.what();
    EXPECT_EQ(stop->early, c.early);
    // An empty path means that the case does not check which file the failure names.
    if (*c.path != '\0') {
      EXPECT_EQ(stop->failure.dos_path(), c.path);
    }
  }
}

}  // namespace
}  // namespace trelk
