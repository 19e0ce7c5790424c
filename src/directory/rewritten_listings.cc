/*
 * Keeps file identities of rewritten listings and their backups, so later steps can ask whether an
 * opened file is the run's own work. Files that do not exist are neither stored nor matched.
 */
#include "directory/rewritten_listings.h"

namespace trelk {

void RewrittenListings::RememberListing(const FileInfo& old_file, const FileInfo& new_file) {
  if (old_file.exists) listings_.insert(Of(old_file));
  if (new_file.exists) listings_.insert(Of(new_file));
}

bool RewrittenListings::Rewritten(const FileInfo& file) const {
  return file.exists && listings_.contains(Of(file));
}

void RewrittenListings::RememberBackup(const FileInfo& backup,
                                       const std::string& listing_host_path) {
  if (backup.exists) backups_[Of(backup)] = listing_host_path;
}

bool RewrittenListings::MadeBackupForAnother(const FileInfo& file,
                                             const std::string& listing_host_path) const {
  if (!file.exists) return false;
  const auto it = backups_.find(Of(file));
  // An unknown file and the listing's own earlier backup both answer false.
  return it != backups_.end() && it->second != listing_host_path;
}

}  // namespace trelk
