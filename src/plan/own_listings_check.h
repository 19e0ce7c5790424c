// A "Y" conference's own listing is made of files named after its
// ListingBaseName B: the body B and the index B.NDX (created empty, filled,
// then deleted) and the joined B.TXT (replaced). A conference name can make
// these the names of files the board relies on: ALLFILES or TEMP would empty
// the MasterListing's body or index in mid-run, and a B, B.NDX or B.TXT that
// is a listing, a directory list file or a record file of the board would
// overwrite and then delete it. The run checks every such name over its plan
// before it writes anything.
#pragma once

#include "plan/board_plan.h"

namespace trelk {

// With MakeAllFiles "Y": throws Failure 64 (bad file name) when the files of
// a selected "Y" conference (after the first, with a directory list file)
// would be one of the MasterListing's files, a file that a record of the
// board names (a listing, an upload listing, a directory list file, whether
// the run passes its conference or not), or one of the run's record files;
// also when its ListingBaseName is empty. Files are compared by identity: the
// same file reached through another drive letter or other letter case is the
// same; a name not there yet is the same as one differing only in letter
// case. Two "Y" conferences may share a base name: the later one's listing
// replaces the earlier one's, as the run makes them one after the other.
// Apart from those collisions it stops only a run that would stop anyway, and
// with the failure the run would meet first (an unmapped drive in a path the
// run reads). Looks at nothing when the conference table or the selection
// file is missing.
//
// With the list of new files (whatever MakeAllFiles), NEWFILES.TXT must not
// be a file that a record of the board names or one of the run's record
// files, nor the listing of a "Y" conference; its failure comes first.
void CheckOwnListings(const BoardPlan& plan);

}  // namespace trelk
