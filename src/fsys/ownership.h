// Which changes of owner, group and permission bits a file needs to be
// reached as another file is: each one asked of the host only where the
// file differs, since a change that changes nothing still costs the disk a
// write of the file's inode.
#pragma once

#include <cstdint>

#include "fsys/disk.h"

namespace trelk {

struct OwnershipSteps {
  bool set_owner = false;  // the owner (and group) of like; root only
  bool set_group = false;  // the group of like alone, where the process is a member
  bool set_mode = false;   // the permission bits of like
};

// For a file that now is as now tells to take like's permission bits and,
// where the process may set them (root), its owner and group; otherwise its
// group, where it differs. A change of owner or group clears set-id bits, so
// after one the bits are always set again.
OwnershipSteps StepsToAdopt(const FileInfo& now, const FileInfo& like, bool root);

// Whether a file just made by a process of user uid and group gid, in the
// folder parent, must be given the folder's owner and group (a run that
// stays root makes the board's files the board's): not when the folder's
// owner and group are the process's, which the new file has whichever group
// the host gives it (the process's, or the folder's).
bool NeedsFolderOwner(const FileInfo& parent, std::uint32_t uid, std::uint32_t gid);

}  // namespace trelk
