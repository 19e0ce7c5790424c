/*
 * Forwards disk operations to an inner Disk and, when armed, makes one of them return a chosen
 * errno. The overrides, CurrentDirectory aside, first ask Count, which tallies the operation and
 * gives 0 to go ahead or the errno to fail with. Arm and ArmOn set the countdown that Count works
 * through; once it has fired, operations are forwarded again until the next arming.
 */
#include "fsys/faulty_disk.h"

namespace trelk {

// Replaces any earlier arming and clears fired_. An n below 1 leaves the disk disarmed.
void FaultyDisk::Arm(int n, int err) {
  armed_ = n >= 1;
  fired_ = false;
  any_op_ = true;
  remaining_ = n;
  err_ = err;
}

void FaultyDisk::ArmOn(DiskOp op, int n, int err) {
  // Arm sets any_op_ to true, so it must run before the lines that narrow the countdown to op.
  Arm(n, err);
  any_op_ = false;
  armed_op_ = op;
}

int FaultyDisk::Count(DiskOp op) {
  // The tallies come before the armed test, so they also cover operations that fail or that the
  // countdown ignores.
  ++total_;
  ++per_op_[static_cast<std::size_t>(op)];
  if (!armed_ || (!any_op_ && op != armed_op_)) return 0;
  // With n = 3, remaining_ goes 2, 1, 0 over three matching operations: two pass and the third
  // fails.
  if (--remaining_ > 0) return 0;
  // Disarming makes the failure happen once, so a retry of the same operation is forwarded.
  armed_ = false;
  fired_ = true;
  return err_;
}

int FaultyDisk::Open(const std::string& host_path, OpenMode mode, int* fd) {
  // Nothing was opened, so fd becomes -1 and the caller is not left with a stale descriptor.
  if (int err = Count(DiskOp::kOpen)) {
    *fd = -1;
    return err;
  }
  return inner_.Open(host_path, mode, fd);
}

int FaultyDisk::Read(int fd, char* buffer, std::size_t size, std::size_t* got) {
  if (int err = Count(DiskOp::kRead)) {
    *got = 0;
    return err;
  }
  return inner_.Read(fd, buffer, size, got);
}

int FaultyDisk::Write(int fd, const char* buffer, std::size_t size) {
  if (int err = Count(DiskOp::kWrite)) return err;
  return inner_.Write(fd, buffer, size);
}

int FaultyDisk::Seek(int fd, std::int64_t offset) {
  if (int err = Count(DiskOp::kSeek)) return err;
  return inner_.Seek(fd, offset);
}

int FaultyDisk::FileSize(int fd, std::int64_t* size) {
  if (int err = Count(DiskOp::kFileSize)) return err;
  return inner_.FileSize(fd, size);
}

int FaultyDisk::Truncate(int fd, std::int64_t size) {
  if (int err = Count(DiskOp::kTruncate)) return err;
  return inner_.Truncate(fd, size);
}

int FaultyDisk::Sync(int fd) {
  if (int err = Count(DiskOp::kSync)) return err;
  return inner_.Sync(fd);
}

int FaultyDisk::Close(int fd) {
  const int err = Count(DiskOp::kClose);
  // Runs even when a failure is due, so the descriptor is not leaked; the injected error then wins
  // over the inner result.
  const int closed = inner_.Close(fd);
  return err != 0 ? err : closed;
}

int FaultyDisk::Stat(const std::string& host_path, FileInfo* info) {
  if (int err = Count(DiskOp::kStat)) return err;
  return inner_.Stat(host_path, info);
}

int FaultyDisk::ListDirectory(const std::string& host_path, std::vector<std::string>* names) {
  if (int err = Count(DiskOp::kListDirectory)) return err;
  return inner_.ListDirectory(host_path, names);
}

int FaultyDisk::Rename(const std::string& from, const std::string& to) {
  if (int err = Count(DiskOp::kRename)) return err;
  return inner_.Rename(from, to);
}

int FaultyDisk::Remove(const std::string& host_path) {
  if (int err = Count(DiskOp::kRemove)) return err;
  return inner_.Remove(host_path);
}

int FaultyDisk::MakeDirectory(const std::string& host_path) {
  if (int err = Count(DiskOp::kMakeDirectory)) return err;
  return inner_.MakeDirectory(host_path);
}

int FaultyDisk::CanEnterDirectory(const std::string& host_path) {
  if (int err = Count(DiskOp::kCanEnterDirectory)) return err;
  return inner_.CanEnterDirectory(host_path);
}

int FaultyDisk::SetModificationTime(const std::string& host_path, std::int64_t mtime_seconds) {
  if (int err = Count(DiskOp::kSetModificationTime)) return err;
  return inner_.SetModificationTime(host_path, mtime_seconds);
}

int FaultyDisk::SetMode(const std::string& host_path, std::uint32_t mode) {
  if (int err = Count(DiskOp::kSetMode)) return err;
  return inner_.SetMode(host_path, mode);
}

int FaultyDisk::LockFile(const std::string& host_path, int* fd) {
  if (int err = Count(DiskOp::kLockFile)) {
    *fd = -1;
    return err;
  }
  return inner_.LockFile(host_path, fd);
}

int FaultyDisk::CurrentDirectory(std::string* host_path) {
  return inner_.CurrentDirectory(host_path);
}

}  // namespace trelk
