// One file of the board as the run reaches it, looked up once: its DOS path,
// its host path and what stood there when the plan was made.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fsys/disk.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"

namespace trelk {

struct PlannedFile {
  std::string dos_path;   // without the filling of its record field; empty: blank
  std::string host_path;  // where it resolves; empty when it does not
  // What the lookup or the examination met: an unmapped drive (68), a bad
  // name (64), an examination that failed. (Shared, not held: a board has
  // many planned files and few failures.)
  std::shared_ptr<const Failure> failure;
  bool missing = false;  // no file of that name is there in any spelling
  FileInfo info;         // what stands there (a link followed); exists false when missing
  std::vector<std::string> ambiguous;  // with diagnosis: components matching several entries

  bool blank() const { return dos_path.empty(); }
  bool resolved() const { return !blank() && !failure; }
  bool exists() const { return resolved() && info.exists; }
  bool is_file() const { return exists() && !info.is_directory; }
  // The same file on the host as one the run opened.
  bool SameIdentity(const FileInfo& other) const {
    return exists() && other.exists && info.device == other.device && info.inode == other.inode;
  }
};

// Looks dos_path up (its field's filling dropped) and examines what stands
// there. Never throws: what fails is kept in the result. With diagnose, the
// case ambiguities of every component are noted too (--check).
PlannedFile PlanFile(const FileSystem& fs, std::string_view dos_path, bool diagnose = false);

}  // namespace trelk
