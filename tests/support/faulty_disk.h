// A Disk that passes every operation to another one and can make one chosen
// operation fail, for tests of what the system does when the disk fails at
// any point. It counts the operations it passes on.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fsys/disk.h"

namespace trelk {

enum class DiskOp {
  kOpen,
  kRead,
  kWrite,
  kSeek,
  kFileSize,
  kTruncate,
  kSync,
  kClose,
  kStat,
  kListDirectory,
  kRename,
  kRemove,
  kMakeDirectory,
  kCanEnterDirectory,
  kSetModificationTime,
  kSetMode,
  kLockFile,
  kLink,
  kWatchDirectory,
  kReadNameChanges,
  kSyncDirectory,
};
inline constexpr std::size_t kDiskOpCount = 21;

// The operation's name ("Open", "Write"), for test reports.
const char* DiskOpName(DiskOp op) noexcept;

class FaultyDisk : public Disk {
 public:
  explicit FaultyDisk(Disk& inner) : inner_(inner) {}

  // The n-th counted operation (n >= 1) from now on fails with err, once. A
  // failing Read or Write does nothing; a failing Close still closes the
  // descriptor; any other failing operation is not passed on.
  void Arm(int n, int err);
  // The same, counting only operations of kind op.
  void ArmOn(DiskOp op, int n, int err);
  void Disarm() { armed_ = false; }
  // From now on, every operation that would change the directory tree at or
  // under host_prefix (a file opened for writing, created, renamed from or
  // into it, linked into it, removed, a directory made, a date or mode set) fails with err,
  // as on a read-only directory; reading stays possible. Not counted as the
  // armed failure.
  void DenyChangesUnder(std::string host_prefix, int err) {
    deny_prefix_ = std::move(host_prefix);
    deny_err_ = err;
  }
  bool fired() const { return fired_; }
  // The operation that failed, and the host path it was given (for an
  // operation on a descriptor, the path the descriptor was opened on).
  DiskOp fired_op() const { return fired_op_; }
  const std::string& fired_path() const { return fired_path_; }

  // Operations passed on or failed since construction (CurrentDirectory and
  // EndWatch are not counted).
  int count() const { return total_; }
  int count(DiskOp op) const { return per_op_[static_cast<std::size_t>(op)]; }

  using Disk::Open;
  int Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) override;
  int Read(int fd, char* buffer, std::size_t size, std::size_t* got) override;
  int Write(int fd, const char* buffer, std::size_t size) override;
  int Seek(int fd, std::int64_t offset) override;
  int FileSize(int fd, std::int64_t* size) override;
  int StatOpen(int fd, FileInfo* info) override;  // counted as a FileSize
  int Truncate(int fd, std::int64_t size) override;
  int Sync(int fd) override;
  void StartWriteBack(int fd) override;  // not counted: advice cannot fail
  // Each file's sync counts as one Sync, each directory's as one
  // SyncDirectory, in the order given, when begun.
  using Disk::BeginSyncs;
  void BeginSyncs(const std::vector<int>& fds,
                  const std::vector<std::string>& directories) override;
  void EndSyncs(std::vector<int>* errors) override;
  int Close(int fd) override;
  int SyncDirectory(const std::string& host_path) override;
  int WatchDirectory(const std::string& host_path, int* watch) override;
  void EndWatch(int watch) override;
  int ReadNameChanges(std::vector<NameChange>* changes) override;
  int Stat(const std::string& host_path, FileInfo* info) override;
  int ListDirectory(const std::string& host_path, std::vector<std::string>* names) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Exchange(const std::string& a, const std::string& b) override;  // counted as a Rename
  int Link(const std::string& existing, const std::string& new_name) override;
  int Remove(const std::string& host_path) override;
  int MakeDirectory(const std::string& host_path) override;
  int RemoveDirectory(const std::string& host_path) override;  // counted as a Remove
  // Counted as a ListDirectory, a ListDirectory and a Remove.
  int OpenDirectory(const std::string& host_path, bool follow_link, int* dir_fd) override;
  int ListDirectoryAt(int dir_fd, std::vector<std::string>* names) override;
  int RemoveTreeAt(int dir_fd, const std::string& name) override;
  int CanEnterDirectory(const std::string& host_path) override;
  int SetModificationTime(const std::string& host_path, std::int64_t mtime_seconds) override;
  int SetMode(const std::string& host_path, std::uint32_t mode) override;
  int Adopt(int fd, const FileInfo& like) override;                     // counted as a SetMode
  int TakeFolderOwner(int fd, const std::string& host_path) override {  // not counted
    return inner_.TakeFolderOwner(fd, host_path);
  }
  int StatEntry(const std::string& host_path, FileInfo* info) override;  // counted as a Stat
  bool ReadFileClock(std::int64_t* seconds, std::int64_t* nanoseconds) override {
    return inner_.ReadFileClock(seconds, nanoseconds);
  }
  int LockFile(const std::string& host_path, int* fd) override;
  int CurrentDirectory(std::string* host_path) override;
  int ChangeDirectory(const std::string& host_path) override;
  int ReadLink(const std::string& host_path, std::string* target) override;
  int SetOwner(const std::string& host_path, std::uint32_t owner, std::uint32_t group) override;

 private:
  // Counts one operation of kind op on path; the errno it must fail with, or 0.
  int Count(DiskOp op, const std::string& path);
  int Count(DiskOp op, int fd);
  // The errno of a change denied under deny_prefix_, or 0.
  int Denied(const std::string& path) const;

  Disk& inner_;
  std::vector<int> sync_errors_;          // the syncs begun: injected failures, else 0
  std::vector<std::size_t> sync_passed_;  // which of them went on to inner_, files first
  int total_ = 0;
  std::array<int, kDiskOpCount> per_op_{};
  bool armed_ = false;
  bool fired_ = false;
  bool any_op_ = true;  // armed on every kind, else on armed_op_ only
  DiskOp armed_op_ = DiskOp::kOpen;
  int remaining_ = 0;
  int err_ = 0;
  DiskOp fired_op_ = DiskOp::kOpen;
  std::string fired_path_;
  std::map<int, std::string> open_paths_;  // descriptor -> host path
  std::string deny_prefix_;
  int deny_err_ = 0;
};

}  // namespace trelk
