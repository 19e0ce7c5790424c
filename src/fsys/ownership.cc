/*
 * Compares file details only; the changes themselves are left to the caller.
 */
#include "fsys/ownership.h"

namespace trelk {

OwnershipSteps StepsToAdopt(const FileInfo& now, const FileInfo& like, bool root) {
  OwnershipSteps steps;
  if (root) {
    steps.set_owner = now.owner != like.owner || now.group != like.group;
  } else {
    steps.set_group = now.group != like.group;
  }
  // The mask leaves out the file type, so 0100644 and 0644 count as equal.
  steps.set_mode =
      steps.set_owner || steps.set_group || (now.mode & 07777U) != (like.mode & 07777U);
  return steps;
}

bool NeedsFolderOwner(const FileInfo& parent, std::uint32_t uid, std::uint32_t gid) {
  return parent.owner != uid || parent.group != gid;
}

}  // namespace trelk
