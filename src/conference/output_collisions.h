// No output of a run over a file the run reads. Every file the run writes
// (the Bulletin, each conference's DirectoryListFile, each directory's header
// file, the MasterListing's parts and ALLFILES.TXT, the "Y" conferences' own
// listings, the list of new files NEWFILES.TXT) is compared, by identity, with every file the board
// keeps and the run reads (listings and upload listings, the record files, the configuration, the
// head and end files of the listings and of the list of new files, and the include files under
// DisplayPath). A BulletinPath that names a listing would otherwise replace it with no backup, and
// an upload listing named CNAMES would make its header file CNAMES.TKL replace the conference
// table.
#pragma once

#include <string_view>

#include "base/config.h"
#include "fsys/file_system.h"

namespace trelk {

// Throws Failure 64 (bad file name), naming both files, when an output the
// run would write is a file the run reads. Outputs that are one another (two
// conferences sharing a DirectoryListFile) are no collision: the later
// replaces the earlier, as the run makes them one after the other. Only
// existing files can collide; a path that does not resolve, a blank one or
// one on an unmapped drive is passed over here (the run meets it itself), so
// that the check stops no run but for a collision.
void CheckOutputsOverInputs(const FileSystem& fs, const Configuration& config,
                            std::string_view config_file_name, std::string_view selection_file_name,
                            bool new_files_list = false);

}  // namespace trelk
