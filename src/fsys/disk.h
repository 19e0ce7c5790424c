// The host's file services, as one narrow interface. Every operation of the
// system that touches the disk goes through a Disk, so that tests can make any
// single operation fail (see FaultyDisk) and the rest of the code never
// includes an operating-system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace trelk {

struct FileInfo {
  bool exists = false;
  bool is_directory = false;
  bool is_regular = false;
  bool is_symlink = false;  // StatEntry only: the name itself is a symbolic link
  std::int64_t size = 0;
  std::int64_t mtime_seconds = 0;      // seconds since the epoch
  std::int64_t mtime_nanoseconds = 0;  // and within that second
  // The last change of the file's bytes, names, owner or bits (zero where the
  // disk does not tell).
  std::int64_t ctime_seconds = 0;
  std::int64_t ctime_nanoseconds = 0;
  std::uint32_t mode = 0;    // permission bits
  std::uint64_t device = 0;  // with inode: the identity of the file
  std::uint64_t inode = 0;
  std::uint32_t owner = 0;  // user and group ids
  std::uint32_t group = 0;
};

// What Open gives for a name that holds something other than a regular file
// or a directory (a FIFO, a socket, a device): such a thing is never read as
// a file, since a read of it can wait for ever or never end.
inline constexpr int kNotRegularFile = 1000;

enum class OpenMode {
  kRead,            // must exist
  kWriteTruncate,   // create, or empty an existing file
  kWriteExclusive,  // create; fails with EEXIST when the name exists (temporaries)
  kReadWrite,       // create when missing, keep the content (appending)
  // As kWriteExclusive, for the temporary of a file that stands already: the
  // file made keeps the process's owner and group, since the replacement
  // gives it the replaced file's (Adopt), or its folder's (TakeFolderOwner).
  kWriteReplacing,
};

// A change to the names of a watched directory, as the host reports it.
struct NameChange {
  int watch = -1;         // as WatchDirectory gave it; -1 for every watch
  bool appeared = false;  // the name came in (created, linked, moved in); else it left
  // The watch can no longer tell the directory's names (the directory was
  // removed or moved, or the host dropped changes): list it anew.
  bool lost = false;
  std::string name;
};

// All operations return 0 on success or an errno value; none throws.
class Disk {
 public:
  virtual ~Disk() = default;

  // Opening a directory for reading fails with EISDIR, as it does on DOS, and
  // anything else that is not a regular file with kNotRegularFile; no open
  // waits (a FIFO without a writer is refused at once). Reading follows a
  // symbolic link. Opening for writing never does: a symbolic link, FIFO,
  // socket or device that stands at the name is removed and a new file made
  // in its place. A file made new takes the owner and group of its directory
  // where the process may set them (a run that stays root).
  // With info, the file opened also tells what it is (its size, date and
  // identity), without a second look-up of its name.
  virtual int Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) = 0;
  int Open(const std::string& host_path, OpenMode mode, int* fd) {
    return Open(host_path, mode, fd, nullptr);
  }
  // Reads up to size bytes; *got is 0 at the end of the file.
  virtual int Read(int fd, char* buffer, std::size_t size, std::size_t* got) = 0;
  // Writes all size bytes or fails (a short write is reported as ENOSPC).
  virtual int Write(int fd, const char* buffer, std::size_t size) = 0;
  virtual int Seek(int fd, std::int64_t offset) = 0;  // absolute position
  virtual int FileSize(int fd, std::int64_t* size) = 0;
  // What the open file is now (as Stat tells it).
  virtual int StatOpen(int fd, FileInfo* info) = 0;
  virtual int Truncate(int fd, std::int64_t size) = 0;
  virtual int Sync(int fd) = 0;
  // Asks the host to start writing the file's changed data to the disk now,
  // without waiting for it, so that a later Sync has less left to wait for.
  // Advice only: it cannot fail.
  virtual void StartWriteBack(int fd) = 0;
  // Sync for each of several files, and SyncDirectory for each of several
  // directories, all at once and while the caller goes on: BeginSyncs
  // starts them and returns (the waits overlap, and the disk can confirm
  // several together); EndSyncs waits for them, and (*errors)[i] is
  // fds[i]'s result, then (*errors)[fds.size() + j] directories[j]'s. One
  // set at a time; the files are not to be used in between. (A set whose
  // directories are all on a file system kept in memory, where a sync waits
  // for nothing, may be synced before BeginSyncs returns.)
  virtual void BeginSyncs(const std::vector<int>& fds,
                          const std::vector<std::string>& directories) = 0;
  void BeginSyncs(const std::vector<int>& fds) { BeginSyncs(fds, {}); }
  virtual void EndSyncs(std::vector<int>* errors) = 0;
  virtual int Close(int fd) = 0;
  // Makes a directory's names durable: what was made, renamed into or out of
  // it, or removed there since reaches the disk (a file's own bytes need
  // Sync). A file system that cannot sync a directory gives 0.
  virtual int SyncDirectory(const std::string& host_path) = 0;

  // Starts reporting the changes to a directory's names (ReadNameChanges).
  // ENOTSUP where the host cannot see every change, as on a network file
  // system that other machines write to. Watching a directory twice gives the
  // same watch.
  virtual int WatchDirectory(const std::string& host_path, int* watch) = 0;
  virtual void EndWatch(int watch) = 0;
  // The changes reported since the last call, oldest first; never waits.
  virtual int ReadNameChanges(std::vector<NameChange>* changes) = 0;

  // A missing path (ENOENT, or ENOTDIR for a file used as a directory) is no
  // error: info->exists is false and 0 is returned.
  virtual int Stat(const std::string& host_path, FileInfo* info) = 0;
  // Stat of the name itself: a symbolic link is not followed (is_symlink).
  virtual int StatEntry(const std::string& host_path, FileInfo* info) = 0;
  // The names of a directory's entries, without "." and "..".
  virtual int ListDirectory(const std::string& host_path, std::vector<std::string>* names) = 0;
  // The names with what each is, as Stat tells it (a symbolic link is
  // followed; one that leads nowhere has exists false): one read of the
  // directory and a look at each entry from it.
  virtual int ListDirectoryInfo(const std::string& host_path,
                                std::vector<std::pair<std::string, FileInfo>>* entries) {
    entries->clear();
    std::vector<std::string> names;
    if (const int err = ListDirectory(host_path, &names); err != 0) return err;
    const std::string prefix = host_path == "/" ? "/" : host_path + "/";
    for (std::string& name : names) {
      FileInfo info;
      if (Stat(prefix + name, &info) != 0) info = FileInfo{};
      entries->emplace_back(std::move(name), info);
    }
    return 0;
  }
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Swaps two existing names at once (either may be a directory), so that
  // no one looking sees either name missing; ENOTSUP (or EINVAL) where the
  // file system cannot.
  virtual int Exchange(const std::string& a, const std::string& b) = 0;
  // A second name for an existing file (a hard link); EEXIST when the new
  // name exists. File systems without hard links fail it (EPERM, ENOTSUP).
  virtual int Link(const std::string& existing, const std::string& new_name) = 0;
  virtual int Remove(const std::string& host_path) = 0;           // files only
  virtual int MakeDirectory(const std::string& host_path) = 0;    // one level
  virtual int RemoveDirectory(const std::string& host_path) = 0;  // an empty one
  // A directory opened to work in by descriptor (ListDirectoryAt,
  // RemoveTreeAt; Close closes it). Without follow_link a symbolic link at
  // the name is refused (ELOOP), not followed.
  virtual int OpenDirectory(const std::string& host_path, bool follow_link, int* dir_fd) = 0;
  // The names of the open directory's entries, without "." and "..".
  virtual int ListDirectoryAt(int dir_fd, std::vector<std::string>* names) = 0;
  // Removes the entry name of the open directory and, when it is a
  // directory, everything under it, working from directory descriptors: a
  // link is removed, never followed, and each directory is opened without
  // following a link and checked to be the one looked at (device and inode)
  // before it is entered, so that whatever is swapped in meanwhile the
  // removal never leaves the directory it started in. A missing name is no
  // error; a directory swapped for another while it is entered fails (EBUSY).
  virtual int RemoveTreeAt(int dir_fd, const std::string& name) = 0;
  // Whether the directory can be entered (search permission), as a DOS
  // change-directory would find it; never changes the current directory.
  virtual int CanEnterDirectory(const std::string& host_path) = 0;
  virtual int SetModificationTime(const std::string& host_path, std::int64_t mtime_seconds) = 0;
  virtual int SetMode(const std::string& host_path, std::uint32_t mode) = 0;
  // Gives the open file fd the permission bits of like and, where the process
  // may set them, its owner and group: a file that replaces another, or a
  // copy of one, is then reached by whoever reached the old one.
  virtual int Adopt(int fd, const FileInfo& like) = 0;
  // Gives the open file fd, made new at host_path, the owner and group of its
  // folder where the process may set them, as Open gives a file it makes.
  virtual int TakeFolderOwner(int fd, const std::string& host_path) = 0;
  // Adopt, then what the open file is afterwards (as StatOpen tells it).
  virtual int AdoptAndStat(int fd, const FileInfo& like, FileInfo* info) {
    if (int err = Adopt(fd, like); err != 0) return err;
    return StatOpen(fd, info);
  }
  // An exclusive advisory lock (flock) on a lock file, created when missing;
  // EWOULDBLOCK when another process holds it. The lock lasts until *fd is closed.
  virtual int LockFile(const std::string& host_path, int* fd) = 0;
  virtual int CurrentDirectory(std::string* host_path) = 0;
  // Makes host_path the directory that relative paths start from.
  virtual int ChangeDirectory(const std::string& host_path) = 0;
  // What a symbolic link points to, as it stands in the link; EINVAL when
  // host_path is no symbolic link.
  virtual int ReadLink(const std::string& host_path, std::string* target) = 0;
  // Gives the file (not a link's own entry) the user and group ids.
  virtual int SetOwner(const std::string& host_path, std::uint32_t owner, std::uint32_t group) = 0;
  // The moment, by the clock that stamps the files' times, that a file changed
  // now would be stamped with; false where the disk cannot tell.
  virtual bool ReadFileClock(std::int64_t* seconds, std::int64_t* nanoseconds) {
    (void)seconds;
    (void)nanoseconds;
    return false;
  }
};

// The real disk: POSIX calls.
class PosixDisk : public Disk {
 public:
  PosixDisk();
  PosixDisk(const PosixDisk&) = delete;
  PosixDisk& operator=(const PosixDisk&) = delete;
  ~PosixDisk() override;

  using Disk::Open;
  int Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) override;
  int Read(int fd, char* buffer, std::size_t size, std::size_t* got) override;
  int Write(int fd, const char* buffer, std::size_t size) override;
  int Seek(int fd, std::int64_t offset) override;
  int FileSize(int fd, std::int64_t* size) override;
  int StatOpen(int fd, FileInfo* info) override;
  int Truncate(int fd, std::int64_t size) override;
  int Sync(int fd) override;
  void StartWriteBack(int fd) override;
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
  int ListDirectoryInfo(const std::string& host_path,
                        std::vector<std::pair<std::string, FileInfo>>* entries) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Exchange(const std::string& a, const std::string& b) override;
  int Link(const std::string& existing, const std::string& new_name) override;
  int Remove(const std::string& host_path) override;
  int MakeDirectory(const std::string& host_path) override;
  int RemoveDirectory(const std::string& host_path) override;
  int OpenDirectory(const std::string& host_path, bool follow_link, int* dir_fd) override;
  int ListDirectoryAt(int dir_fd, std::vector<std::string>* names) override;
  int RemoveTreeAt(int dir_fd, const std::string& name) override;
  int CanEnterDirectory(const std::string& host_path) override;
  int SetModificationTime(const std::string& host_path, std::int64_t mtime_seconds) override;
  int SetMode(const std::string& host_path, std::uint32_t mode) override;
  int Adopt(int fd, const FileInfo& like) override;
  int AdoptAndStat(int fd, const FileInfo& like, FileInfo* info) override;
  int TakeFolderOwner(int fd, const std::string& host_path) override;
  int StatEntry(const std::string& host_path, FileInfo* info) override;
  int LockFile(const std::string& host_path, int* fd) override;
  int CurrentDirectory(std::string* host_path) override;
  int ChangeDirectory(const std::string& host_path) override;
  int ReadLink(const std::string& host_path, std::string* target) override;
  int SetOwner(const std::string& host_path, std::uint32_t owner, std::uint32_t group) override;
  bool ReadFileClock(std::int64_t* seconds, std::int64_t* nanoseconds) override;

  // The threads that sync the sets of BeginSyncs, made so far: one pool for
  // the disk's life, joined when it ends.
  std::size_t sync_threads() const;

 private:
  // Opens host_path for writing with flags (no O_CREAT), replacing whatever
  // is not a regular file there and making the file when missing.
  // folder_owner: a file made new takes its folder's owner (TakeDirectoryOwner).
  int OpenForWriting(const std::string& host_path, int flags, bool exclusive, int* fd,
                     bool folder_owner = true);
  // A new file or directory takes its directory's owner (root only).
  void TakeDirectoryOwner(const std::string& host_path, int fd);
  // Adopt's steps; *before (where given) what the file was before them, and
  // *changed whether any was taken.
  int AdoptSteps(int fd, const FileInfo& like, FileInfo* before, bool* changed);
  bool root_ = false;      // the process runs as root: owners can be given away
  std::uint32_t uid_ = 0;  // the process's user and group
  std::uint32_t gid_ = 0;
  struct Syncs;
  std::unique_ptr<Syncs> syncs_;  // the sync threads, made on the first set
  int notify_fd_ = -1;            // the host's change notification, made on first use
};

}  // namespace trelk
