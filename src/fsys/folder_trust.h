// Whether a run that stays root may work in a folder: what the folder's
// owner and mode, those of every folder on the way to it and the owners of
// the links on that way let other users do there. A user who can write a
// folder the run works in can put a link at a name the run opens, or swap a
// folder on its way for one that leads elsewhere, and root would follow.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace trelk {

struct FolderTrust {
  enum class Fault {
    kNone,
    // The folder, a folder above it or a link on its way belongs to a user
    // other than root.
    kOwnedByOther,
    kGroupWritable,   // the folder is writable by its group
    kOthersWritable,  // the folder, or one above it that is no sticky folder of root's
    kNotExamined,     // a part of its way could not be read (a loop of links, say)
  };
  Fault fault = Fault::kNone;
  std::string folder;    // the host folder (or link) at fault
  bool by_link = false;  // the fault is a link's owner
  bool above = false;    // the folder at fault is one on the way, not the folder itself
  bool sticky = false;   // the folder at fault is a sticky folder
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::string owner;  // the owner's name, "#uid" without an entry
  std::string group;  // the group's name, "#gid" without an entry
  int err = 0;        // kNotExamined: what the examination met

  bool trusted() const { return fault == Fault::kNone; }
};

// Examines the folder of an absolute host path for a run that stays root,
// reading each part of the way with lstat and following the links on it
// (one at the path's own name too). The folder is the path itself where it
// leads to a folder, else the folder that holds what it leads to; a path not
// there yet (a folder the run is to make, a file it is to create) counts as
// the nearest folder of its way that is there: it is made in that one. That
// folder must be root's and writable by root alone, sticky or not (in a
// sticky folder another user can still make a name the run is to make);
// each folder above it must be root's and writable by others only as a
// sticky folder (as /tmp); each link on the way must be root's.
//
// cache, when given, keeps the folders already read (their paths hold no
// link) for the examinations that follow: a board's many paths share most
// of their way.
struct FolderTrustCache {
  struct Entry {
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::uint32_t mode = 0;
  };
  std::unordered_map<std::string, Entry> folders;
  bool root_read = false;  // root (/) read, as root_entry
  Entry root_entry;
};
FolderTrust ExamineFolderForRoot(const std::string& folder, FolderTrustCache* cache = nullptr);

}  // namespace trelk
