// No output of a run over a file the run reads. Every file the run writes
// (the Bulletin, each conference's DirectoryListFile, each directory's header
// file and BackupFile, the MasterListing's parts and ALLFILES.TXT, the "Y"
// conferences' own listings, the list of new files NEWFILES.TXT, the run's
// --summary record) is compared, by identity, with every file the board
// keeps and the run reads (listings and upload listings, the record files,
// the configuration, the head and end files of the listings and of the list
// of new files, and the include files under DisplayPath). A BulletinPath that
// names a listing would otherwise replace it with no backup, and an upload
// listing named CNAMES would make its header file CNAMES.TKL replace the
// conference table.
#pragma once

#include <optional>
#include <string>

#include "fsys/failure.h"
#include "plan/board_plan.h"

namespace trelk {

struct OutputCollision {
  Failure failure;       // 64 (bad file name), naming both files
  bool summary = false;  // the output is the run's --summary record
};

// The first output the run would write over a file it reads, if any.
// Outputs that are one another (two conferences sharing a
// DirectoryListFile) are no collision: the later replaces the earlier, as
// the run makes them one after the other; nor is a BackupFile that is its
// own listing (a second name the run replaces). Only existing files can
// collide; a path that does not resolve, a blank one or one on an unmapped
// drive is passed over here (the run meets it itself).
std::optional<OutputCollision> FindOutputOverInput(const BoardPlan& plan);

}  // namespace trelk
