// The paths a run that stays root examines, from hand-built plans: which
// files of which conferences count, each once, and which are left out.
#include "plan/planned_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trelk {
namespace {

// Only the host path shows up in the expected results; the DOS path just has to be there. Whether
// the file exists is left unset.
PlannedFile At(const std::string& host) {
  PlannedFile file;
  file.dos_path = "C:" + host;
  file.host_path = host;
  return file;
}

// It has no host path, so it has nothing to add to the list of paths.
PlannedFile Unmapped(const std::string& dos) {
  PlannedFile file;
  file.dos_path = dos;
  file.failure = std::make_shared<const Failure>(kDeviceUnavailable, "look up", dos);
  return file;
}

// The five paths depend only on folder and name, so two calls with the same arguments describe the
// same files. The first test uses this to make duplicates.
DirectoryPlan Directory(const std::string& folder, const std::string& name) {
  DirectoryPlan directory;
  directory.SetFiles(At(folder + "/" + name), At(folder + "/TRELK"),
                     At(folder + "/TRELK/" + name + ".TKL"), At(folder + "/" + name + ".BAK"),
                     At("/bbs/DISPLAY/" + name));
  return directory;
}

ConferencePlan Conference(int number, char flag, std::vector<DirectoryPlan> directories) {
  ConferencePlan conference;
  conference.number = number;
  conference.selected = conference.flag = flag;
  conference.SetDirListFile(At("/bbs/DIRS" + std::to_string(number) + ".LST"));
  conference.SetDirListOut(At("/out/DIRS" + std::to_string(number) + ".TXT"));
  for (DirectoryPlan& directory : directories) conference.directories.push_back(directory);
  return conference;
}

TEST(PlannedPaths, TheFilesOfThePassedConferencesAndOfTheBoardEachOnce) {
  BoardPlan plan;
  // Conference 4 is flagged X but lies beyond this count, so its flag alone must not bring its
  // files in.
  plan.selected = 3;
  plan.config_file = At("/bbs/TRELK.CNF");
  plan.bulletin = At("/pub/BULLETIN");
  plan.new_files_head = At("/bbs/NEWFILES.TKL");
  plan.summary = At("/var/run.json");
  plan.conferences.push_back(Conference(1, 'X', {Directory("/files", "A")}));
  // Directory A of conference 1 is repeated here; its five paths must appear once, at their first
  // place.
  ConferencePlan own = Conference(2, 'Y', {Directory("/files", "A"), Directory("/games", "G")});
  own.SetOwn({At("/bbs/SECOND.TXT")});
  // An unmapped upload listing must be left out without disturbing the paths around it.
  own.SetUploadListing(Unmapped("Q:\\UPLOAD"));
  plan.conferences.push_back(own);
  // Passed over (flag blank), and past the selection file's end.
  plan.conferences.push_back(Conference(3, ' ', {Directory("/skipped", "S")}));
  plan.conferences.push_back(Conference(4, 'X', {Directory("/beyond", "B")}));

  // The comparison covers order too: the main directory, then conference by conference the list
  // file, the list to write, own files and directories, and last the board's own files.
  const std::vector<std::string> expected = {
      "/bbs",                              // the main directory
      "/bbs/DIRS1.LST", "/out/DIRS1.TXT",  // conference 1
      "/files/A",       "/files/TRELK",   "/files/TRELK/A.TKL", "/files/A.BAK",
      "/bbs/DISPLAY/A",                                       // its directory
      "/bbs/DIRS2.LST", "/out/DIRS2.TXT", "/bbs/SECOND.TXT",  // conference 2
      "/games/G",       "/games/TRELK",   "/games/TRELK/G.TKL", "/games/G.BAK",
      "/bbs/DISPLAY/G",  // its second directory
      "/bbs/TRELK.CNF", "/pub/BULLETIN",  "/bbs/NEWFILES.TKL",  "/var/run.json"};
  EXPECT_EQ(PlannedPaths(plan, "/bbs"), expected);
}

TEST(PlannedPaths, ABoardWithoutRecordsGivesItsMainDirectoryAndSummary) {
  // The files not set here are blank and must add no empty strings to the result.
  BoardPlan plan;
  plan.summary = At("/var/run.json");
  EXPECT_EQ(PlannedPaths(plan, "/bbs"), (std::vector<std::string>{"/bbs", "/var/run.json"}));
}

}  // namespace
}  // namespace trelk
