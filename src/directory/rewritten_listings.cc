/*
 * Remembers files by identity and answers whether a file met later is one of them. The Remember
 * methods turn a FileInfo into an Identity, adding its device to devices_ if new, while the
 * queries use the const Of, which adds nothing. Records refer to devices and paths by number, so
 * entries in devices_ and paths_ must keep their places once used.
 */
#include "directory/rewritten_listings.h"

#include <algorithm>
#include <utility>

namespace trelk {

void RewrittenListings::Identity::ToFields(std::uint64_t* fields) const {
  fields[0] = device;
  fields[1] = inode;
  fields[2] = static_cast<std::uint64_t>(size);
  // The signed values pass through unsigned fields and are cast back in FromFields, so a time
  // before the epoch, such as -1, survives the trip.
  fields[3] = static_cast<std::uint64_t>(mtime_seconds);
  fields[4] = mtime_nanoseconds;
}

RewrittenListings::Identity RewrittenListings::Identity::FromFields(const std::uint64_t* fields) {
  Identity identity;
  identity.device = static_cast<std::uint32_t>(fields[0]);
  identity.inode = fields[1];
  identity.size = static_cast<std::int64_t>(fields[2]);
  identity.mtime_seconds = static_cast<std::int64_t>(fields[3]);
  identity.mtime_nanoseconds = static_cast<std::uint32_t>(fields[4]);
  return identity;
}

void RewrittenListings::Backup::ToFields(std::uint64_t* fields) const {
  file.ToFields(fields);
  fields[5] = path;
}

// Reads the fields in the order ToFields writes them; the two must change together, along with
// kFields.
RewrittenListings::Backup RewrittenListings::Backup::FromFields(const std::uint64_t* fields) {
  Backup backup;
  backup.file = Identity::FromFields(fields);
  backup.path = static_cast<std::uint32_t>(fields[5]);
  return backup;
}

// With devices_ holding 2049 and 66, a file on device 66 gets device 1. On an unknown device it
// returns false and leaves identity untouched.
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
  // Both identities go in, since a replaced file may differ from the old one in inode, size and
  // date; one that does not exist is skipped.
  if (old_file.exists && Of(old_file, true, &identity)) listings_.Put(identity);
  if (new_file.exists && Of(new_file, true, &identity)) listings_.Put(identity);
}

bool RewrittenListings::Rewritten(const FileInfo& file) const {
  Identity identity;
  return file.exists && Of(file, &identity) && listings_.Find(identity).has_value();
}

void RewrittenListings::RememberBackup(const FileInfo& backup,
                                       const std::string& listing_host_path) {
  Backup made;
  if (!backup.exists || !Of(backup, true, &made.file)) return;
  // The key's path is still 0 here: the lookup goes by the five identity fields that kKeys counts,
  // and the path is compared afterwards. Returning early on an equal path keeps paths_, which only
  // grows, from storing it again.
  if (const std::optional<Backup> held = backups_.Find(made);
      held && paths_.At(held->path) == listing_host_path) {
    return;
  }
  made.path = paths_.Add(listing_host_path);
  backups_.Put(made);
}

bool RewrittenListings::MadeBackupForAnother(const FileInfo& file,
                                             const std::string& listing_host_path) const {
  Backup key;
  if (!file.exists || !Of(file, &key.file)) return false;
  const std::optional<Backup> held = backups_.Find(key);
  // No record held gives false, as does a backup made for this same listing.
  return held && paths_.At(held->path) != listing_host_path;
}

std::size_t RewrittenListings::bytes() const {
  return listings_.bytes() + backups_.bytes() + paths_.bytes() +
         devices_.size() * sizeof(std::uint64_t);
}

}  // namespace trelk
