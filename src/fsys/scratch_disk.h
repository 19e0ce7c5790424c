// A disk that reads the real one and writes nowhere on it: every file made,
// written, renamed, linked, dated or removed lands in a scratch folder of its
// own (outside the board), and later reads see those changes, so that a whole
// run can be done without touching the board (trelk --dry-run). What the run
// would have changed is then each touched name's final state against the
// real file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "fsys/disk.h"

namespace trelk {

// Makes a new, empty folder of the user's alone under base (mkdtemp):
// "trelk-dry-run.XXXXXX". Returns 0 or the errno.
int MakeScratchFolder(const std::string& base, std::string* path);

class ScratchDisk : public Disk {
 public:
  // real must be a PosixDisk (the scratch files are real files, and the
  // checks of what the user may write ask the host). scratch_folder is an
  // empty folder of the caller's, outside the board.
  ScratchDisk(Disk& real, std::string scratch_folder);

  // A name the run changed, in the order first changed, and where its final
  // content is: nothing for a name that is gone, else a host path to read
  // it from (a scratch file, or a real file renamed or linked to the name).
  struct Touched {
    std::string host_path;
    std::optional<std::string> final_file;
    bool is_directory = false;
  };
  std::vector<Touched> TouchedNames() const;

  // What the run would have done to a touched name's real file.
  enum class Change {
    kNone,          // the same bytes (or a folder, or a name made and removed again)
    kCreate,        // no file there now
    kDelete,        // the file would be removed
    kIncludeAdded,  // an include line at its top, then its old text from a line on
    kDatesOnly,     // the same size, differing only in dates and times (12-31-26, 21:05:09)
    kReplace,       // other bytes
  };
  struct Difference {
    Change change = Change::kNone;
    std::int64_t old_size = 0, new_size = 0;
    std::int64_t heading_dropped = 0;  // kIncludeAdded: the old bytes before that line
  };
  // Reads both files a block at a time; an unreadable file counts as other bytes.
  Difference Compare(const Touched& touched);

  using Disk::Open;
  int Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) override;
  int Read(int fd, char* buffer, std::size_t size, std::size_t* got) override {
    return real_.Read(fd, buffer, size, got);
  }
  int Write(int fd, const char* buffer, std::size_t size) override {
    return real_.Write(fd, buffer, size);
  }
  int Seek(int fd, std::int64_t offset) override { return real_.Seek(fd, offset); }
  int FileSize(int fd, std::int64_t* size) override { return real_.FileSize(fd, size); }
  int StatOpen(int fd, FileInfo* info) override { return real_.StatOpen(fd, info); }
  int Truncate(int fd, std::int64_t size) override { return real_.Truncate(fd, size); }
  int Sync(int fd) override { return real_.Sync(fd); }
  void StartWriteBack(int fd) override { real_.StartWriteBack(fd); }
  // The files' syncs go on; a directory's names are merged, not on the disk
  // as such, and have nothing to sync (their results are 0).
  using Disk::BeginSyncs;
  void BeginSyncs(const std::vector<int>& fds,
                  const std::vector<std::string>& directories) override {
    real_.BeginSyncs(fds);
    directories_ = directories.size();
  }
  void EndSyncs(std::vector<int>* errors) override {
    real_.EndSyncs(errors);
    errors->resize(errors->size() + directories_, 0);
    directories_ = 0;
  }
  int Close(int fd) override { return real_.Close(fd); }
  int SyncDirectory(const std::string&) override { return 0; }
  // No change notices: the scratch folder's changes are not the real
  // folders', so every look-up reads the merged folder anew.
  int WatchDirectory(const std::string&, int* watch) override;
  void EndWatch(int) override {}
  int ReadNameChanges(std::vector<NameChange>* changes) override;
  int Stat(const std::string& host_path, FileInfo* info) override;
  int StatEntry(const std::string& host_path, FileInfo* info) override;
  int ListDirectory(const std::string& host_path, std::vector<std::string>* names) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Exchange(const std::string& a, const std::string& b) override;
  int Link(const std::string& existing, const std::string& new_name) override;
  int Remove(const std::string& host_path) override;
  int MakeDirectory(const std::string& host_path) override;
  int RemoveDirectory(const std::string& host_path) override;
  // The descriptor operations read the real folders only (the run uses
  // none of them; the site's removal of a folder does), and a tree is never
  // removed here: RemoveTreeAt fails with ENOTSUP.
  int OpenDirectory(const std::string& host_path, bool follow_link, int* dir_fd) override {
    return real_.OpenDirectory(host_path, follow_link, dir_fd);
  }
  int ListDirectoryAt(int dir_fd, std::vector<std::string>* names) override {
    return real_.ListDirectoryAt(dir_fd, names);
  }
  int RemoveTreeAt(int, const std::string&) override;
  int CanEnterDirectory(const std::string& host_path) override;
  int SetModificationTime(const std::string& host_path, std::int64_t mtime_seconds) override;
  int SetMode(const std::string& host_path, std::uint32_t mode) override;
  int Adopt(int fd, const FileInfo& like) override { return real_.Adopt(fd, like); }
  int TakeFolderOwner(int fd, const std::string& host_path) override {
    return real_.TakeFolderOwner(fd, host_path);
  }
  // An existing lock file is locked (so a real run at work is honoured);
  // none is made where none was.
  bool ReadFileClock(std::int64_t* seconds, std::int64_t* nanoseconds) override {
    return real_.ReadFileClock(seconds, nanoseconds);
  }
  int LockFile(const std::string& host_path, int* fd) override;
  int CurrentDirectory(std::string* host_path) override {
    return real_.CurrentDirectory(host_path);
  }
  int ChangeDirectory(const std::string& host_path) override {
    return real_.ChangeDirectory(host_path);
  }
  int ReadLink(const std::string& host_path, std::string* target) override;
  int SetOwner(const std::string& host_path, std::uint32_t owner, std::uint32_t group) override;

 private:
  std::size_t directories_ = 0;  // the directories of the syncs begun

  enum class Kind {
    kGone,       // removed or renamed away
    kFile,       // its content is the file at `file` (a scratch file or a real one)
    kDirectory,  // made in the run
  };
  struct Entry {
    Kind kind = Kind::kGone;
    std::string file;
  };

  // The entry standing for host_path: the overlay's, else the real file's
  // (kFile at host_path itself), else nothing (no such name).
  std::optional<Entry> Find(const std::string& host_path) const;
  void Put(const std::string& host_path, Entry entry);
  std::string NewScratchName();
  // The errno a real run would meet making, removing or renaming a name in
  // the folder of host_path (one not made in the run): missing folder,
  // no right to write it.
  int CanChangeIn(const std::string& host_path) const;
  // Makes host_path's content a scratch file of its own (copying the file it
  // stands for), for a change of its date, mode or owner.
  int CopyUp(const std::string& host_path, std::string* scratch);

  Disk& real_;
  std::string scratch_folder_;
  std::uint64_t next_ = 0;
  std::unordered_map<std::string, Entry> overlay_;
  std::vector<std::string> order_;                         // names in order first changed
  std::map<std::string, std::set<std::string>> names_in_;  // folder -> names changed there
};

}  // namespace trelk
