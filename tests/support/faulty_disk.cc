/*
 * Stands in front of another Disk and makes chosen calls fail. The usual path of a call is Count,
 * which tallies it and returns the injected error or 0, then Denied where a path is about to be
 * changed, and last inner_. As Count comes first, a denied call is still tallied and can use up
 * the armed failure. open_paths_ is filled when a descriptor is opened and lets failures on
 * descriptors be reported by path. BeginSyncs and EndSyncs form a pair that shares sync_errors_
 * and sync_passed_, so each batch must be ended before the next begins.
 */
#include "support/faulty_disk.h"

namespace trelk {

const char* DiskOpName(DiskOp op) noexcept {
  // Indexed by the enum's value, so the order must match DiskOp: kSync is 6 and finds "Sync". A
  // new kind needs an entry here and a higher kDiskOpCount; a missing entry would be a null
  // pointer.
  static constexpr const char* kNames[kDiskOpCount] = {"Open",
                                                       "Read",
                                                       "Write",
                                                       "Seek",
                                                       "FileSize",
                                                       "Truncate",
                                                       "Sync",
                                                       "Close",
                                                       "Stat",
                                                       "ListDirectory",
                                                       "Rename",
                                                       "Remove",
                                                       "MakeDirectory",
                                                       "CanEnterDirectory",
                                                       "SetModificationTime",
                                                       "SetMode",
                                                       "LockFile",
                                                       "Link",
                                                       "WatchDirectory",
                                                       "ReadNameChanges",
                                                       "SyncDirectory"};
  // The conversion to an unsigned type turns a negative value into a huge one, so the single
  // comparison below catches both ends.
  const auto i = static_cast<std::size_t>(op);
  return i < kDiskOpCount ? kNames[i] : "?";
}

// An n below 1 leaves nothing armed. The totals are not reset, so count() goes on across several
// armings, while remaining_ starts afresh.
void FaultyDisk::Arm(int n, int err) {
  armed_ = n >= 1;
  fired_ = false;
  any_op_ = true;
  remaining_ = n;
  err_ = err;
}

void FaultyDisk::ArmOn(DiskOp op, int n, int err) {
  // Arm has to run first, since it sets any_op_ to true and the next line must have the last word.
  Arm(n, err);
  any_op_ = false;
  armed_op_ = op;
}

// After ArmOn(DiskOp::kWrite, 2, ENOSPC) an Open passes without touching remaining_, the first
// Write takes it from 2 to 1 and passes, and the second takes it to 0 and gets ENOSPC. armed_ is
// then off, so a third Write passes.
int FaultyDisk::Count(DiskOp op, const std::string& path) {
  ++total_;
  ++per_op_[static_cast<std::size_t>(op)];
  if (!armed_ || (!any_op_ && op != armed_op_)) return 0;
  if (--remaining_ > 0) return 0;
  armed_ = false;
  fired_ = true;
  fired_op_ = op;
  fired_path_ = path;
  return err_;
}

int FaultyDisk::Count(DiskOp op, int fd) {
  const auto it = open_paths_.find(fd);
  // A descriptor that is not in open_paths_ is still counted, with an empty path.
  return Count(op, it == open_paths_.end() ? std::string() : it->second);
}

// Compares text only, without resolving links or dots. The prefix "/a/b" covers "/a/b" and
// "/a/b/c" but not "/a/bc", which shares the letters and not the directory. A prefix written as
// "/a/b/" covers what lies below but not "/a/b" itself. An empty prefix denies nothing.
int FaultyDisk::Denied(const std::string& path) const {
  if (deny_prefix_.empty() || path.compare(0, deny_prefix_.size(), deny_prefix_) != 0) return 0;
  const bool whole = path.size() == deny_prefix_.size() || path[deny_prefix_.size()] == '/' ||
                     deny_prefix_.back() == '/';
  return whole ? deny_err_ : 0;
}

int FaultyDisk::Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) {
  if (int err = Count(DiskOp::kOpen, host_path)) {
    *fd = -1;
    return err;
  }
  // Opening for reading skips the denial, so a denied directory can still be read.
  if (int err = mode == OpenMode::kRead ? 0 : Denied(host_path)) {
    *fd = -1;
    return err;
  }
  const int err = inner_.Open(host_path, mode, fd, info);
  if (err == 0) open_paths_[*fd] = host_path;
  return err;
}

int FaultyDisk::Read(int fd, char* buffer, std::size_t size, std::size_t* got) {
  if (int err = Count(DiskOp::kRead, fd)) {
    *got = 0;
    return err;
  }
  return inner_.Read(fd, buffer, size, got);
}

// Calls on a descriptor are not tested against the denied prefix; that happened when Open was
// asked for a writable file. A descriptor opened before DenyChangesUnder therefore goes on
// writing.
int FaultyDisk::Write(int fd, const char* buffer, std::size_t size) {
  if (int err = Count(DiskOp::kWrite, fd)) return err;
  return inner_.Write(fd, buffer, size);
}

int FaultyDisk::Seek(int fd, std::int64_t offset) {
  if (int err = Count(DiskOp::kSeek, fd)) return err;
  return inner_.Seek(fd, offset);
}

int FaultyDisk::FileSize(int fd, std::int64_t* size) {
  if (int err = Count(DiskOp::kFileSize, fd)) return err;
  return inner_.FileSize(fd, size);
}

int FaultyDisk::Truncate(int fd, std::int64_t size) {
  if (int err = Count(DiskOp::kTruncate, fd)) return err;
  return inner_.Truncate(fd, size);
}

// Results have one slot per file, then one per directory. With three files, one directory and the
// second file failing, sync_errors_ is {0, err, 0, 0}, inner_ receives two files and the
// directory, and sync_passed_ is {0, 2, 3}.
void FaultyDisk::BeginSyncs(const std::vector<int>& fds,
                            const std::vector<std::string>& directories) {
  sync_errors_.assign(fds.size() + directories.size(), 0);
  sync_passed_.clear();
  std::vector<int> passed;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (int err = Count(DiskOp::kSync, fds[i])) {
      sync_errors_[i] = err;
    } else {
      passed.push_back(fds[i]);
      sync_passed_.push_back(i);
    }
  }
  std::vector<std::string> passed_directories;
  for (std::size_t j = 0; j < directories.size(); ++j) {
    if (int err = Count(DiskOp::kSyncDirectory, directories[j])) {
      sync_errors_[fds.size() + j] = err;
    } else {
      passed_directories.push_back(directories[j]);
      sync_passed_.push_back(fds.size() + j);
    }
  }
  // Called even when both lists are empty, so that the inner EndSyncs has a matching begin.
  inner_.BeginSyncs(passed, passed_directories);
}

void FaultyDisk::EndSyncs(std::vector<int>* errors) {
  std::vector<int> results;
  inner_.EndSyncs(&results);
  *errors = std::move(sync_errors_);
  // The inner results come back in the order passed on, so result j belongs to slot
  // sync_passed_[j]; with {0, 2, 3} the second result goes to slot 2 and the injected error in
  // slot 1 stays.
  for (std::size_t j = 0; j < sync_passed_.size() && j < results.size(); ++j) {
    (*errors)[sync_passed_[j]] = results[j];
  }
  sync_errors_.clear();
  sync_passed_.clear();
}

int FaultyDisk::Sync(int fd) {
  if (int err = Count(DiskOp::kSync, fd)) return err;
  return inner_.Sync(fd);
}

int FaultyDisk::SyncDirectory(const std::string& host_path) {
  if (int err = Count(DiskOp::kSyncDirectory, host_path)) return err;
  return inner_.SyncDirectory(host_path);
}

int FaultyDisk::Close(int fd) {
  // Counted before the path is erased, so that fired_path() can name the file. The descriptor is
  // closed either way, and an injected error takes precedence over the real result.
  const int err = Count(DiskOp::kClose, fd);
  open_paths_.erase(fd);
  const int closed = inner_.Close(fd);
  return err != 0 ? err : closed;
}

int FaultyDisk::Stat(const std::string& host_path, FileInfo* info) {
  if (int err = Count(DiskOp::kStat, host_path)) return err;
  return inner_.Stat(host_path, info);
}

int FaultyDisk::ListDirectory(const std::string& host_path, std::vector<std::string>* names) {
  if (int err = Count(DiskOp::kListDirectory, host_path)) return err;
  return inner_.ListDirectory(host_path, names);
}

int FaultyDisk::WatchDirectory(const std::string& host_path, int* watch) {
  *watch = -1;
  if (int err = Count(DiskOp::kWatchDirectory, host_path)) return err;
  return inner_.WatchDirectory(host_path, watch);
}

void FaultyDisk::EndWatch(int watch) { inner_.EndWatch(watch); }

void FaultyDisk::StartWriteBack(int fd) { inner_.StartWriteBack(fd); }

int FaultyDisk::ReadNameChanges(std::vector<NameChange>* changes) {
  // Emptied first, so an injected failure leaves no changes from an earlier call in the caller's
  // list.
  changes->clear();
  if (int err = Count(DiskOp::kReadNameChanges, std::string())) return err;
  return inner_.ReadNameChanges(changes);
}

int FaultyDisk::Rename(const std::string& from, const std::string& to) {
  if (int err = Count(DiskOp::kRename, from)) return err;
  // A rename changes both directories, so denial of either end is enough. Exchange follows the
  // same rule.
  if (int err = Denied(from) != 0 ? Denied(from) : Denied(to)) return err;
  return inner_.Rename(from, to);
}

int FaultyDisk::Exchange(const std::string& a, const std::string& b) {
  if (int err = Count(DiskOp::kRename, a)) return err;
  if (int err = Denied(a) != 0 ? Denied(a) : Denied(b)) return err;
  return inner_.Exchange(a, b);
}

int FaultyDisk::RemoveDirectory(const std::string& host_path) {
  if (int err = Count(DiskOp::kRemove, host_path)) return err;
  if (int err = Denied(host_path)) return err;
  return inner_.RemoveDirectory(host_path);
}

int FaultyDisk::OpenDirectory(const std::string& host_path, bool follow_link, int* dir_fd) {
  *dir_fd = -1;
  if (int err = Count(DiskOp::kListDirectory, host_path)) return err;
  const int err = inner_.OpenDirectory(host_path, follow_link, dir_fd);
  // Directory descriptors share the map with files, which is how ListDirectoryAt and RemoveTreeAt
  // get back to a path.
  if (err == 0) open_paths_[*dir_fd] = host_path;
  return err;
}

int FaultyDisk::ListDirectoryAt(int dir_fd, std::vector<std::string>* names) {
  if (int err = Count(DiskOp::kListDirectory, dir_fd)) return err;
  return inner_.ListDirectoryAt(dir_fd, names);
}

int FaultyDisk::RemoveTreeAt(int dir_fd, const std::string& name) {
  const auto it = open_paths_.find(dir_fd);
  // Rebuilds the full path so that the denied prefix can be tested: a descriptor opened on "/b"
  // and the name "OLD" give "/b/OLD".
  const std::string path = (it == open_paths_.end() ? std::string() : it->second) + "/" + name;
  if (int err = Count(DiskOp::kRemove, path)) return err;
  if (int err = Denied(path)) return err;
  return inner_.RemoveTreeAt(dir_fd, name);
}

int FaultyDisk::Link(const std::string& existing, const std::string& new_name) {
  // Only the new name is reported and tested for denial, because linking adds an entry there and
  // leaves the directory of the existing name as it is.
  if (int err = Count(DiskOp::kLink, new_name)) return err;
  if (int err = Denied(new_name)) return err;
  return inner_.Link(existing, new_name);
}

int FaultyDisk::Remove(const std::string& host_path) {
  if (int err = Count(DiskOp::kRemove, host_path)) return err;
  if (int err = Denied(host_path)) return err;
  return inner_.Remove(host_path);
}

int FaultyDisk::MakeDirectory(const std::string& host_path) {
  if (int err = Count(DiskOp::kMakeDirectory, host_path)) return err;
  if (int err = Denied(host_path)) return err;
  return inner_.MakeDirectory(host_path);
}

int FaultyDisk::CanEnterDirectory(const std::string& host_path) {
  if (int err = Count(DiskOp::kCanEnterDirectory, host_path)) return err;
  return inner_.CanEnterDirectory(host_path);
}

int FaultyDisk::SetModificationTime(const std::string& host_path, std::int64_t mtime_seconds) {
  if (int err = Count(DiskOp::kSetModificationTime, host_path)) return err;
  if (int err = Denied(host_path)) return err;
  return inner_.SetModificationTime(host_path, mtime_seconds);
}

int FaultyDisk::StatOpen(int fd, FileInfo* info) {
  if (int err = Count(DiskOp::kFileSize, fd)) return err;
  return inner_.StatOpen(fd, info);
}

int FaultyDisk::Adopt(int fd, const FileInfo& like) {
  if (int err = Count(DiskOp::kSetMode, fd)) return err;
  return inner_.Adopt(fd, like);
}

int FaultyDisk::StatEntry(const std::string& host_path, FileInfo* info) {
  if (int err = Count(DiskOp::kStat, host_path)) return err;
  return inner_.StatEntry(host_path, info);
}

int FaultyDisk::SetMode(const std::string& host_path, std::uint32_t mode) {
  if (int err = Count(DiskOp::kSetMode, host_path)) return err;
  if (int err = Denied(host_path)) return err;
  return inner_.SetMode(host_path, mode);
}

int FaultyDisk::LockFile(const std::string& host_path, int* fd) {
  if (int err = Count(DiskOp::kLockFile, host_path)) {
    *fd = -1;
    return err;
  }
  const int err = inner_.LockFile(host_path, fd);
  // Recorded as in Open, so that later calls on the lock's descriptor, Close included, report this
  // path.
  if (err == 0) open_paths_[*fd] = host_path;
  return err;
}

int FaultyDisk::CurrentDirectory(std::string* host_path) {
  return inner_.CurrentDirectory(host_path);
}

// Neither counted nor denied, so these calls do not shift the n given to Arm.
int FaultyDisk::ChangeDirectory(const std::string& host_path) {
  return inner_.ChangeDirectory(host_path);
}

int FaultyDisk::ReadLink(const std::string& host_path, std::string* target) {
  return inner_.ReadLink(host_path, target);
}

int FaultyDisk::SetOwner(const std::string& host_path, std::uint32_t owner, std::uint32_t group) {
  // Not counted, so Arm cannot pick it, but it would change an entry and is therefore subject to
  // the denied prefix.
  if (int err = Denied(host_path)) return err;
  return inner_.SetOwner(host_path, owner, group);
}

}  // namespace trelk
