// The listings this run has rewritten and the backups it has made, by file
// identity (device and inode): a listing that a directory list names twice,
// in two spellings (FILES\A and .\FILES\A, or files\a), is one listing, and
// rewriting it a second time would put the run's own first rewrite into the
// backup and drop the heading lines from both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "directory/sorted_records.h"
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
  // made. The device is kept as its place in devices_ (a board lies on a
  // few), so that an identity takes 32 bytes.
  struct Identity {
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_seconds = 0;
    std::uint32_t mtime_nanoseconds = 0;
    std::uint32_t device = 0;
    bool operator<(const Identity& other) const;
  };
  // The identity of file; false when its device was never seen (and add is
  // false), so that no file of it was remembered.
  bool Of(const FileInfo& file, bool add, Identity* identity);
  bool Of(const FileInfo& file, Identity* identity) const;

  struct Backup {
    Identity file;
    std::uint32_t path_offset = 0;  // the listing's host path in paths_
    std::uint32_t path_length = 0;
    bool operator<(const Backup& other) const { return file < other.file; }
  };

  std::string_view PathOf(const Backup& backup) const {
    return std::string_view(paths_).substr(backup.path_offset, backup.path_length);
  }

  std::vector<std::uint64_t> devices_;
  SortedRecords<Identity> listings_;
  SortedRecords<Backup> backups_;
  std::string paths_;  // the listings' host paths of the backups, end to end
};

}  // namespace trelk
