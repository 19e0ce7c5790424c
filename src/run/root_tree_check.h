// A run started as root that stays root because the board's main directory
// is root's (no --user chose it) works only on a tree no other user can
// write: the folders it is to read from or write into, taken from its plan,
// are examined before it touches anything.
#pragma once

#include <string>

#include "fsys/disk.h"
#include "fsys/folder_trust.h"
#include "run/run.h"

namespace trelk {

// The line for stderr (without "trelk: " and the line end) that stops such
// a run at the first folder another user could plant a name in; empty when
// every folder is root's alone. Reads the board as the run would (the
// current directory is its main directory) and writes nothing.
std::string CheckTreeForRoot(const RunOptions& options, Disk& disk);

// The line for one folder at fault.
std::string UntrustedFolderText(const FolderTrust& trust, const std::string& examined);

}  // namespace trelk
