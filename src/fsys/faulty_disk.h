// A Disk that passes every operation to another one and can make one chosen
// operation fail, for tests of what the system does when the disk fails at
// any point. It counts the operations it passes on.
#pragma once

#include <array>
#include <cstddef>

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
};
inline constexpr std::size_t kDiskOpCount = 17;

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
  bool fired() const { return fired_; }

  // Operations passed on or failed since construction (CurrentDirectory is
  // not counted).
  int count() const { return total_; }
  int count(DiskOp op) const { return per_op_[static_cast<std::size_t>(op)]; }

  int Open(const std::string& host_path, OpenMode mode, int* fd) override;
  int Read(int fd, char* buffer, std::size_t size, std::size_t* got) override;
  int Write(int fd, const char* buffer, std::size_t size) override;
  int Seek(int fd, std::int64_t offset) override;
  int FileSize(int fd, std::int64_t* size) override;
  int Truncate(int fd, std::int64_t size) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Stat(const std::string& host_path, FileInfo* info) override;
  int ListDirectory(const std::string& host_path, std::vector<std::string>* names) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& host_path) override;
  int MakeDirectory(const std::string& host_path) override;
  int CanEnterDirectory(const std::string& host_path) override;
  int SetModificationTime(const std::string& host_path, std::int64_t mtime_seconds) override;
  int SetMode(const std::string& host_path, std::uint32_t mode) override;
  int LockFile(const std::string& host_path, int* fd) override;
  int CurrentDirectory(std::string* host_path) override;

 private:
  // Counts one operation of kind op; the errno it must fail with, or 0.
  int Count(DiskOp op);

  Disk& inner_;
  int total_ = 0;
  std::array<int, kDiskOpCount> per_op_{};
  bool armed_ = false;
  bool fired_ = false;
  bool any_op_ = true;  // armed on every kind, else on armed_op_ only
  DiskOp armed_op_ = DiskOp::kOpen;
  int remaining_ = 0;
  int err_ = 0;
};

}  // namespace trelk
