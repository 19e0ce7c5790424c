#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "fsys/disk.h"
#include "fsys/host_path.h"
#include "fsys/interrupt.h"
#include "fsys/ownership.h"

namespace trelk {

namespace {

FileInfo InfoFromStat(const struct stat& st) {
  FileInfo info;
  info.exists = true;
  info.is_directory = S_ISDIR(st.st_mode);
  info.is_regular = S_ISREG(st.st_mode);
  info.size = static_cast<std::int64_t>(st.st_size);
  info.mtime_seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  info.mtime_nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  info.ctime_seconds = static_cast<std::int64_t>(st.st_ctim.tv_sec);
  info.ctime_nanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
  info.mode = static_cast<std::uint32_t>(st.st_mode) & 07777U;
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  return info;
}

// A call that a signal broke off is tried again, unless the signal asked the
// run to stop: then the caller gets EINTR and the run ends at once.
bool Retry(int err) { return err == EINTR && InterruptSignal() == 0; }

// File systems whose every change passes through this machine's kernel, so
// that a watch sees them all. A network file system (NFS, SMB, FUSE mounts)
// can change under another machine's hand without a word to this one.
bool ChangesAreAllLocal(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0x4D44UL:      // msdos, vfat
    case 0x2011BAB0UL:  // exfat
    case 0xF2F52010UL:  // f2fs
    case 0x3153464AUL:  // jfs
    case 0x794C7630UL:  // overlay
      return true;
    default:
      return false;
  }
}

// A file system kept in memory (tmpfs, ramfs): a sync there has no disk to
// wait for, so handing it to a thread costs more than it saves.
bool KeptInMemory(const std::string& folder) {
  struct statfs fs;
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x01021994UL:  // tmpfs
    case 0x858458F6UL:  // ramfs
      return true;
    default:
      return false;
  }
}

constexpr std::uint32_t kNameEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

// Each file's sync waits for its own writes and then for the disk to confirm
// them; from threads of their own the waits overlap and the confirmations are
// merged. One pool of threads serves every set of the run: made on the first
// set that needs them (no more than the set has files, up to kThreads), then
// kept waiting for the next set, and joined when the disk is done with. None
// of the threads takes signals: the run's handlers belong to its own thread,
// which also takes a share of the set while it waits for its end.
struct PosixDisk::Syncs {
  static constexpr std::size_t kThreads = 16;

  explicit Syncs(PosixDisk& owner) : disk(owner) {}
  Syncs(const Syncs&) = delete;
  Syncs& operator=(const Syncs&) = delete;

  PosixDisk& disk;
  std::mutex mutex;
  std::condition_variable work;      // a set is begun, or the pool is to end
  std::condition_variable finished;  // the last sync of a set has returned
  std::vector<int> fds;              // the set: files, then directories
  std::vector<std::string> directories;
  std::vector<int> errors;
  std::size_t next = 0;  // the first of the set not yet taken
  std::size_t done = 0;  // those whose sync has returned
  bool begun = false;    // a set is begun and not yet ended
  bool stopping = false;
  std::vector<std::thread> threads;

  std::size_t size() const { return fds.size() + directories.size(); }

  // Takes the next sync of the set and does it, with the lock held on entry
  // and on return; false when every one is taken.
  bool SyncNext(std::unique_lock<std::mutex>& lock) {
    if (next >= size()) return false;
    const std::size_t i = next++;
    const bool file = i < fds.size();
    const int fd = file ? fds[i] : -1;
    const std::string directory = file ? std::string() : directories[i - fds.size()];
    lock.unlock();
    const int err = file ? disk.Sync(fd) : disk.SyncDirectory(directory);
    lock.lock();
    errors[i] = err;
    if (++done == size()) finished.notify_all();
    return true;
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      work.wait(lock, [this] { return stopping || next < size(); });
      if (!SyncNext(lock) && stopping) return;
    }
  }

  // Makes threads up to wanted (at most kThreads), with every signal blocked
  // so that they inherit none. Where no more can be made, those there are
  // (and the run's thread, in End) do the work.
  void Grow(std::size_t wanted) {
    wanted = std::min(wanted, kThreads);
    if (threads.size() >= wanted) return;
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
      while (threads.size() < wanted) threads.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      // No more threads to be had.
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  // here: the set is synced at once on the calling thread.
  void Begin(const std::vector<int>& set_fds, const std::vector<std::string>& set_directories,
             bool here) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      fds = set_fds;
      directories = set_directories;
      errors.assign(size(), 0);
      next = 0;
      done = 0;
      begun = true;
    }
    if (size() == 0) return;
    if (here) {
      std::unique_lock<std::mutex> lock(mutex);
      while (SyncNext(lock)) {
      }
      return;
    }
    Grow(size());
    work.notify_all();
  }

  // Waits for the set begun (taking its share), and gives each result.
  std::vector<int> End() {
    std::unique_lock<std::mutex> lock(mutex);
    if (!begun) return {};
    while (SyncNext(lock)) {
    }
    finished.wait(lock, [this] { return done == size(); });
    begun = false;
    fds.clear();
    directories.clear();
    next = 0;
    done = 0;
    return std::move(errors);
  }

  // A set begun is finished first: no sync asked for is dropped.
  ~Syncs() {
    End();
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    work.notify_all();
    for (std::thread& thread : threads) thread.join();
  }
};

PosixDisk::PosixDisk()
    : root_(::geteuid() == 0),
      uid_(static_cast<std::uint32_t>(::geteuid())),
      gid_(static_cast<std::uint32_t>(::getegid())) {}

PosixDisk::~PosixDisk() {
  syncs_.reset();
  if (notify_fd_ >= 0) ::close(notify_fd_);
}

std::size_t PosixDisk::sync_threads() const { return syncs_ ? syncs_->threads.size() : 0; }

int PosixDisk::WatchDirectory(const std::string& host_path, int* watch) {
  *watch = -1;
  struct statfs fs;
  if (::statfs(host_path.c_str(), &fs) != 0) return errno;
  if (!ChangesAreAllLocal(fs)) return ENOTSUP;
  if (notify_fd_ < 0) {
    notify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_fd_ < 0) return errno;
  }
  const int wd = ::inotify_add_watch(notify_fd_, host_path.c_str(), kNameEvents | IN_ONLYDIR);
  if (wd < 0) return errno;
  *watch = wd;
  return 0;
}

void PosixDisk::EndWatch(int watch) {
  if (notify_fd_ >= 0 && watch >= 0) ::inotify_rm_watch(notify_fd_, watch);
}

int PosixDisk::ReadNameChanges(std::vector<NameChange>* changes) {
  changes->clear();
  if (notify_fd_ < 0) return 0;
  alignas(struct inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(notify_fd_, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN ? 0 : errno;
    }
    if (got == 0) return 0;
    // A read takes every change queued, up to the buffer's size.
    const bool more =
        static_cast<std::size_t>(got) + sizeof(struct inotify_event) + NAME_MAX + 1 > sizeof buffer;
    for (ssize_t at = 0; at < got;) {
      struct inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + static_cast<ssize_t>(sizeof event);
      at += static_cast<ssize_t>(sizeof event + event.len);
      NameChange change;
      change.watch = event.wd;
      if ((event.mask &
           (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
        change.lost = true;
      } else if ((event.mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) != 0) {
        change.appeared = (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0;
        change.name.assign(name, ::strnlen(name, event.len));
      } else {
        continue;
      }
      changes->push_back(std::move(change));
    }
    if (!more) return 0;
  }
}

void PosixDisk::TakeDirectoryOwner(const std::string& host_path, int fd) {
  if (!root_) return;
  struct stat parent;
  if (::stat(HostParentOf(host_path).c_str(), &parent) != 0) return;
  // A folder of the run's own user and group: the new file is as it should be.
  if (!NeedsFolderOwner(InfoFromStat(parent), uid_, gid_)) return;
  // Best effort: the file is made already, and an owner that cannot be set
  // leaves it as a file of the run's own user.
  if (fd >= 0) {
    (void)::fchown(fd, parent.st_uid, parent.st_gid);
  } else {
    (void)::lchown(host_path.c_str(), parent.st_uid, parent.st_gid);
  }
}

int PosixDisk::OpenForWriting(const std::string& host_path, int flags, bool exclusive, int* fd,
                              bool folder_owner) {
  flags |= O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  const char* path = host_path.c_str();
  for (int attempt = 0; attempt < 3; ++attempt) {
    int opened = -1;
    int err = ENOENT;
    if (!exclusive) {
      do {
        opened = ::open(path, flags);
      } while (opened < 0 && Retry(errno));
      err = opened < 0 ? errno : 0;
    }
    bool in_the_way = false;
    if (opened >= 0) {
      struct stat st;
      if (::fstat(opened, &st) != 0) {
        err = errno;
        ::close(opened);
        return err;
      }
      if (S_ISREG(st.st_mode)) {
        *fd = opened;
        return 0;
      }
      ::close(opened);
      if (S_ISDIR(st.st_mode)) return EISDIR;
      in_the_way = true;
    } else if (err == ELOOP || err == ENXIO || err == EOPNOTSUPP) {
      // A symbolic link (never followed), or a FIFO without a reader or a
      // socket: what stands there is replaced.
      struct stat st;
      if (::lstat(path, &st) != 0) return errno;
      if (S_ISDIR(st.st_mode)) return EISDIR;
      if (S_ISREG(st.st_mode)) return err;
      in_the_way = true;
    } else if (err != ENOENT) {
      return err;
    }
    if (in_the_way && ::unlink(path) != 0 && errno != ENOENT) return errno;
    do {
      opened = ::open(path, (flags & ~O_TRUNC) | O_CREAT | O_EXCL, 0666);
    } while (opened < 0 && Retry(errno));
    if (opened >= 0) {
      if (folder_owner) TakeDirectoryOwner(host_path, opened);
      *fd = opened;
      return 0;
    }
    err = errno;
    // Made by another meanwhile: look again, unless a new file was wanted.
    if (err != EEXIST || exclusive) return err;
  }
  return EEXIST;
}

int PosixDisk::Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) {
  *fd = -1;
  int opened = -1;
  switch (mode) {
    case OpenMode::kRead: {
      do {
        opened = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      } while (opened < 0 && Retry(errno));
      if (opened < 0) return errno;
      break;
    }
    case OpenMode::kWriteTruncate:
      if (int err = OpenForWriting(host_path, O_WRONLY | O_TRUNC, false, &opened); err != 0) {
        return err;
      }
      break;
    case OpenMode::kWriteExclusive:
      if (int err = OpenForWriting(host_path, O_WRONLY, true, &opened); err != 0) return err;
      break;
    case OpenMode::kWriteReplacing:
      if (int err = OpenForWriting(host_path, O_WRONLY, true, &opened, false); err != 0) {
        return err;
      }
      break;
    case OpenMode::kReadWrite:
      if (int err = OpenForWriting(host_path, O_RDWR, false, &opened); err != 0) return err;
      break;
  }
  if (mode == OpenMode::kRead || info != nullptr) {
    // POSIX lets a directory be opened for reading; DOS does not, and neither
    // do the callers (a directory is no file to read).
    struct stat st;
    if (::fstat(opened, &st) != 0) {
      int err = errno;
      ::close(opened);
      return err;
    }
    if (S_ISDIR(st.st_mode)) {
      ::close(opened);
      return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(opened);
      return kNotRegularFile;
    }
    if (info != nullptr) *info = InfoFromStat(st);
  }
  *fd = opened;
  return 0;
}

int PosixDisk::Read(int fd, char* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && Retry(errno));
  if (n < 0) return errno;
  *got = static_cast<std::size_t>(n);
  return 0;
}

int PosixDisk::Write(int fd, const char* buffer, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, buffer, size);
    if (n < 0) {
      if (Retry(errno)) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    buffer += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixDisk::Seek(int fd, std::int64_t offset) {
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return errno;
  return 0;
}

int PosixDisk::FileSize(int fd, std::int64_t* size) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  *size = static_cast<std::int64_t>(st.st_size);
  return 0;
}

int PosixDisk::StatOpen(int fd, FileInfo* info) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  *info = InfoFromStat(st);
  return 0;
}

int PosixDisk::Truncate(int fd, std::int64_t size) {
  int rc;
  do {
    rc = ::ftruncate(fd, static_cast<off_t>(size));
  } while (rc != 0 && Retry(errno));
  return rc == 0 ? 0 : errno;
}

void PosixDisk::BeginSyncs(const std::vector<int>& fds,
                           const std::vector<std::string>& directories) {
  if (!syncs_) syncs_ = std::make_unique<Syncs>(*this);
  syncs_->End();  // a set left unended
  // A set whose folders (those of its files, as a replacement's batch gives
  // them) are all kept in memory is synced at once, on this thread.
  const bool here =
      !directories.empty() && std::all_of(directories.begin(), directories.end(), KeptInMemory);
  syncs_->Begin(fds, directories, here);
}

void PosixDisk::EndSyncs(std::vector<int>* errors) {
  errors->clear();
  if (syncs_) *errors = syncs_->End();
}

int PosixDisk::Sync(int fd) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  // Some file systems (pipes, special files) cannot sync; nothing is lost.
  if (rc != 0 && (errno == EINVAL || errno == EROFS)) return 0;
  return rc == 0 ? 0 : errno;
}

int PosixDisk::SyncDirectory(const std::string& host_path) {
  int fd = -1;
  do {
    fd = ::open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && Retry(errno));
  if (fd < 0) return errno;
  const int err = Sync(fd);
  ::close(fd);
  return err;
}

void PosixDisk::StartWriteBack(int fd) {
  // Starts the write-out of every changed page not already on its way.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int PosixDisk::Close(int fd) {
  // On Linux the descriptor is gone even when close reports EINTR; retrying
  // could close a descriptor opened meanwhile.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

int PosixDisk::Stat(const std::string& host_path, FileInfo* info) {
  *info = FileInfo{};
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return 0;
    return errno;
  }
  *info = InfoFromStat(st);
  return 0;
}

namespace {

// The names of an open directory's entries, without "." and ".."; the errno
// of a read that fails.
int ReadNames(DIR* dir, std::vector<std::string>* names) {
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) return errno;
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names->push_back(std::move(name));
  }
}

}  // namespace

int PosixDisk::ListDirectory(const std::string& host_path, std::vector<std::string>* names) {
  names->clear();
  DIR* dir = ::opendir(host_path.c_str());
  if (dir == nullptr) return errno;
  const int err = ReadNames(dir, names);
  ::closedir(dir);
  return err;
}

int PosixDisk::ListDirectoryInfo(const std::string& host_path,
                                 std::vector<std::pair<std::string, FileInfo>>* entries) {
  entries->clear();
  DIR* dir = ::opendir(host_path.c_str());
  if (dir == nullptr) return errno;
  std::vector<std::string> names;
  const int err = ReadNames(dir, &names);
  // Each entry looked at from the directory read, not by its whole path again.
  for (std::string& name : names) {
    FileInfo info;
    struct stat st;
    if (::fstatat(::dirfd(dir), name.c_str(), &st, 0) == 0) info = InfoFromStat(st);
    entries->emplace_back(std::move(name), info);
  }
  ::closedir(dir);
  return err;
}

int PosixDisk::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixDisk::Exchange(const std::string& a, const std::string& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

int PosixDisk::Link(const std::string& existing, const std::string& new_name) {
  return ::link(existing.c_str(), new_name.c_str()) == 0 ? 0 : errno;
}

int PosixDisk::Remove(const std::string& host_path) {
  return ::unlink(host_path.c_str()) == 0 ? 0 : errno;
}

int PosixDisk::MakeDirectory(const std::string& host_path) {
  if (::mkdir(host_path.c_str(), 0777) != 0) return errno;
  TakeDirectoryOwner(host_path, -1);
  return 0;
}

int PosixDisk::RemoveDirectory(const std::string& host_path) {
  return ::rmdir(host_path.c_str()) == 0 ? 0 : errno;
}

namespace {

// The names of an open directory read through a descriptor of its own, so
// that dir_fd's position stays as it was.
int ReadNames(int dir_fd, std::vector<std::string>* names) {
  names->clear();
  const int fd = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  ::rewinddir(dir);
  int err = 0;
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      err = errno;
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names->push_back(std::move(name));
  }
  ::closedir(dir);
  return err;
}

// RemoveTreeAt, one entry: depth counts the directories entered, each
// holding a descriptor until it is done.
int RemoveEntryAt(int dir_fd, const std::string& name, int depth) {
  for (int attempt = 0;; ++attempt) {
    if (::unlinkat(dir_fd, name.c_str(), 0) == 0) return 0;
    const int unlink_err = errno;
    if (unlink_err == ENOENT) return 0;
    if (unlink_err != EISDIR && unlink_err != EPERM) return unlink_err;
    struct stat seen {};
    if (::fstatat(dir_fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT ? 0 : errno;
    }
    if (!S_ISDIR(seen.st_mode)) {
      if (attempt < 3) continue;  // swapped for a file since: unlink it
      return unlink_err;
    }
    if (depth >= 256) return ELOOP;
    const int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      if (err == ENOENT) return 0;
      if ((err == ELOOP || err == ENOTDIR) && attempt < 3) continue;  // a link swapped in
      return err;
    }
    struct stat entered {};
    if (::fstat(fd, &entered) != 0 || entered.st_dev != seen.st_dev ||
        entered.st_ino != seen.st_ino) {
      ::close(fd);
      if (attempt < 3) continue;
      return EBUSY;
    }
    std::vector<std::string> names;
    int err = ReadNames(fd, &names);
    for (std::size_t i = 0; err == 0 && i < names.size(); ++i) {
      err = RemoveEntryAt(fd, names[i], depth + 1);
    }
    ::close(fd);
    if (err != 0) return err;
    if (::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return 0;
    // Something was made inside meanwhile: go through it again.
    if ((errno == ENOTEMPTY || errno == EEXIST) && attempt < 3) continue;
    return errno;
  }
}

}  // namespace

int PosixDisk::OpenDirectory(const std::string& host_path, bool follow_link, int* dir_fd) {
  *dir_fd = ::open(host_path.c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW));
  return *dir_fd >= 0 ? 0 : errno;
}

int PosixDisk::ListDirectoryAt(int dir_fd, std::vector<std::string>* names) {
  return ReadNames(dir_fd, names);
}

int PosixDisk::RemoveTreeAt(int dir_fd, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return EINVAL;
  }
  return RemoveEntryAt(dir_fd, name, 0);
}

int PosixDisk::CanEnterDirectory(const std::string& host_path) {
  if (host_path.empty()) return ENOENT;
  // "." inside it: one call finds it missing (ENOENT), no directory
  // (ENOTDIR) or not to be entered (EACCES), following a link to it.
  const std::string inside = host_path + "/.";
  return ::access(inside.c_str(), X_OK) == 0 ? 0 : errno;
}

int PosixDisk::SetModificationTime(const std::string& host_path, std::int64_t mtime_seconds) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // access time stays
  times[1].tv_sec = static_cast<time_t>(mtime_seconds);
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, host_path.c_str(), times, 0) == 0 ? 0 : errno;
}

int PosixDisk::SetMode(const std::string& host_path, std::uint32_t mode) {
  return ::chmod(host_path.c_str(), static_cast<mode_t>(mode & 07777U)) == 0 ? 0 : errno;
}

int PosixDisk::StatEntry(const std::string& host_path, FileInfo* info) {
  *info = FileInfo{};
  struct stat st;
  if (::lstat(host_path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return 0;
    return errno;
  }
  *info = InfoFromStat(st);
  info->is_symlink = S_ISLNK(st.st_mode);
  return 0;
}

int PosixDisk::Adopt(int fd, const FileInfo& like) {
  bool changed = false;
  return AdoptSteps(fd, like, nullptr, &changed);
}

int PosixDisk::AdoptAndStat(int fd, const FileInfo& like, FileInfo* info) {
  bool changed = false;
  if (int err = AdoptSteps(fd, like, info, &changed); err != 0) return err;
  // The look before the steps tells what the file is where none was taken.
  return changed ? StatOpen(fd, info) : 0;
}

int PosixDisk::TakeFolderOwner(int fd, const std::string& host_path) {
  TakeDirectoryOwner(host_path, fd);
  return 0;
}

int PosixDisk::AdoptSteps(int fd, const FileInfo& like, FileInfo* before, bool* changed) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (before != nullptr) *before = InfoFromStat(st);
  const OwnershipSteps steps = StepsToAdopt(InfoFromStat(st), like, root_);
  *changed = steps.set_owner || steps.set_group || steps.set_mode;
  // The owner first: a change of owner clears the set-id bits.
  if (steps.set_owner &&
      ::fchown(fd, static_cast<uid_t>(like.owner), static_cast<gid_t>(like.group)) != 0) {
    return errno;
  }
  // Another user's file keeps its group where this user is a member of it.
  if (steps.set_group) (void)::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(like.group));
  if (steps.set_mode && ::fchmod(fd, static_cast<mode_t>(like.mode & 07777U)) != 0) return errno;
  return 0;
}

int PosixDisk::LockFile(const std::string& host_path, int* fd) {
  *fd = -1;
  int opened = -1;
  if (int err = OpenForWriting(host_path, O_RDWR, false, &opened); err != 0) return err;
  int rc;
  do {
    rc = ::flock(opened, LOCK_EX | LOCK_NB);
  } while (rc != 0 && Retry(errno));
  if (rc != 0) {
    int err = errno;
    ::close(opened);
    return err;
  }
  *fd = opened;
  return 0;
}

int PosixDisk::CurrentDirectory(std::string* host_path) {
  std::vector<char> buffer(PATH_MAX > 0 ? PATH_MAX : 4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      *host_path = buffer.data();
      return 0;
    }
    if (errno != ERANGE) return errno;
    buffer.resize(buffer.size() * 2);
  }
}

int PosixDisk::ChangeDirectory(const std::string& host_path) {
  return ::chdir(host_path.c_str()) == 0 ? 0 : errno;
}

int PosixDisk::ReadLink(const std::string& host_path, std::string* target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t got = ::readlink(host_path.c_str(), buffer.data(), buffer.size());
    if (got < 0) return errno;
    if (static_cast<std::size_t>(got) < buffer.size()) {
      target->assign(buffer.data(), static_cast<std::size_t>(got));
      return 0;
    }
    buffer.resize(buffer.size() * 2);  // the text may have been cut
  }
}

int PosixDisk::SetOwner(const std::string& host_path, std::uint32_t owner, std::uint32_t group) {
  return ::chown(host_path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0
             ? 0
             : errno;
}

bool PosixDisk::ReadFileClock(std::int64_t* seconds, std::int64_t* nanoseconds) {
  struct timespec now {};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  *seconds = now.tv_sec;
  *nanoseconds = now.tv_nsec;
  return true;
}

}  // namespace trelk
