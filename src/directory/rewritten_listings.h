// The listings this run has rewritten and the backups it has made, by file
// identity (device and inode): a listing that a directory list names twice,
// in two spellings (FILES\A and .\FILES\A, or files\a), is one listing, and
// rewriting it a second time would put the run's own first rewrite into the
// backup and drop the heading lines from both.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "fsys/disk.h"

namespace trelk {

class RewrittenListings {
 public:
  // The listing as it was opened (old) has been replaced by new_file, as
  // put in place.
  void RememberListing(const FileInfo& old_file, const FileInfo& new_file);
  // Whether the file, as it told when opened, is a listing this run rewrote
  // (before or after its rewrite).
  bool Rewritten(const FileInfo& file) const;

  // The BackupFile made for the listing at listing_host_path.
  void RememberBackup(const FileInfo& backup, const std::string& listing_host_path);
  // Whether the file is a backup this run made for a listing other than the
  // one at listing_host_path (whose name the backup's name meets in other
  // letters): no later backup replaces it.
  bool MadeBackupForAnother(const FileInfo& file, const std::string& listing_host_path) const;

 private:
  // Device and inode, with the size and date the file had: a file that
  // another program has since written in place is no longer the one the run
  // made.
  using Identity =
      std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::int64_t, std::int64_t>;
  static Identity Of(const FileInfo& file) {
    return {file.device, file.inode, file.size, file.mtime_seconds, file.mtime_nanoseconds};
  }

  std::set<Identity> listings_;
  std::map<Identity, std::string> backups_;  // -> the listing's host path
};

}  // namespace trelk
