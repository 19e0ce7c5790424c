#include "directory/rewritten_listings.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace trelk {

bool RewrittenListings::Identity::operator<(const Identity& other) const {
  return std::tie(inode, device, size, mtime_seconds, mtime_nanoseconds) <
         std::tie(other.inode, other.device, other.size, other.mtime_seconds,
                  other.mtime_nanoseconds);
}

bool RewrittenListings::Of(const FileInfo& file, Identity* identity) const {
  std::size_t device = 0;
  while (device < devices_.size() && devices_[device] != file.device) ++device;
  if (device == devices_.size()) return false;
  identity->inode = file.inode;
  identity->size = file.size;
  identity->mtime_seconds = file.mtime_seconds;
  identity->mtime_nanoseconds = static_cast<std::uint32_t>(file.mtime_nanoseconds);
  identity->device = static_cast<std::uint32_t>(device);
  return true;
}

bool RewrittenListings::Of(const FileInfo& file, bool add, Identity* identity) {
  if (add && std::find(devices_.begin(), devices_.end(), file.device) == devices_.end()) {
    devices_.push_back(file.device);
  }
  return std::as_const(*this).Of(file, identity);
}

void RewrittenListings::RememberListing(const FileInfo& old_file, const FileInfo& new_file) {
  Identity identity;
  if (old_file.exists && Of(old_file, true, &identity)) listings_.Put(identity);
  if (new_file.exists && Of(new_file, true, &identity)) listings_.Put(identity);
}

bool RewrittenListings::Rewritten(const FileInfo& file) const {
  Identity identity;
  return file.exists && Of(file, &identity) && listings_.Find(identity) != nullptr;
}

void RewrittenListings::RememberBackup(const FileInfo& backup,
                                       const std::string& listing_host_path) {
  Backup made;
  if (!backup.exists || !Of(backup, true, &made.file)) return;
  if (const Backup* held = backups_.Find(made);
      held != nullptr && PathOf(*held) == listing_host_path) {
    return;
  }
  made.path_offset = static_cast<std::uint32_t>(paths_.size());
  made.path_length = static_cast<std::uint32_t>(listing_host_path.size());
  paths_ += listing_host_path;
  backups_.Put(made);
}

bool RewrittenListings::MadeBackupForAnother(const FileInfo& file,
                                             const std::string& listing_host_path) const {
  Backup key;
  if (!file.exists || !Of(file, &key.file)) return false;
  const Backup* held = backups_.Find(key);
  return held != nullptr && PathOf(*held) != listing_host_path;
}

}  // namespace trelk
