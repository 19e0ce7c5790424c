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

#include "directory/packed_records.h"
#include "directory/path_log.h"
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

  // The bytes held, for the run's memory figures and the tests.
  std::size_t bytes() const;

 private:
  // Device and inode, with the size and date the file had: a file that
  // another program has since written in place is no longer the one the run
  // made. The device is kept as its place in devices_ (a board lies on a
  // few). Held packed: the fields in this order, as differences.
  struct Identity {
    std::uint32_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_seconds = 0;
    std::uint32_t mtime_nanoseconds = 0;

    static constexpr std::size_t kFields = 5;
    static constexpr std::size_t kKeys = 5;
    void ToFields(std::uint64_t* fields) const;
    static Identity FromFields(const std::uint64_t* fields);
  };
  // The identity of file; false when its device was never seen (and add is
  // false), so that no file of it was remembered.
  bool Of(const FileInfo& file, bool add, Identity* identity);
  bool Of(const FileInfo& file, Identity* identity) const;

  struct Backup {
    Identity file;
    std::uint32_t path = 0;  // the listing's host path, its number in paths_

    static constexpr std::size_t kFields = 6;
    static constexpr std::size_t kKeys = 5;
    void ToFields(std::uint64_t* fields) const;
    static Backup FromFields(const std::uint64_t* fields);
  };

  std::vector<std::uint64_t> devices_;
  PackedRecords<Identity> listings_;
  PackedRecords<Backup> backups_;
  PathLog paths_;  // the listings' host paths of the backups
};

}  // namespace trelk
