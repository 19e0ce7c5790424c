// A Disk that loses power. It passes every operation to another one and
// keeps, beside the real tree under a root, what of that tree has reached
// the disk for good: the tree as it was when the CrashDisk was made, then
// each file's bytes as of its last Sync and each directory's names as of its
// last SyncDirectory (a file's bytes and its name are made durable apart, as
// on a real disk). At a chosen sync point (the n-th Sync, SyncDirectory, or
// file or directory of a BeginSyncs, in the order asked for) the power is
// cut: that sync and every operation after it fail with EIO, so the run
// stops there; Restore() then puts the tree back to what had reached the
// disk. Every write, creation, rename and removal not yet made durable is
// lost, the harshest a power cut can be.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fsys/disk.h"

namespace trelk {

class CrashDisk : public Disk {
 public:
  CrashDisk(Disk& inner, std::string root);

  // The power goes at sync point n (from 1); 0: never.
  void CutAt(int n) { cut_at_ = n; }
  bool cut() const { return cut_; }
  // The sync points reached so far (the one cut at included).
  int sync_points() const { return points_; }
  // What the sync point cut at was ("Sync /x/.B.trelk-tmp-new").
  const std::string& cut_point() const { return cut_point_; }
  // Rewrites the tree under the root as it stood on the disk: what was made
  // durable, nothing else. Descriptors still open are the caller's to have
  // closed first (the run has ended).
  void Restore();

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
  int StatEntry(const std::string& host_path, FileInfo* info) override;
  int ListDirectory(const std::string& host_path, std::vector<std::string>* names) override;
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
  int TakeFolderOwner(int fd, const std::string& host_path) override {
    return cut_ ? EIO : inner_.TakeFolderOwner(fd, host_path);
  }
  bool ReadFileClock(std::int64_t* seconds, std::int64_t* nanoseconds) override {
    return inner_.ReadFileClock(seconds, nanoseconds);
  }
  int LockFile(const std::string& host_path, int* fd) override;
  int CurrentDirectory(std::string* host_path) override;
  int ChangeDirectory(const std::string& host_path) override;
  int ReadLink(const std::string& host_path, std::string* target) override;
  int SetOwner(const std::string& host_path, std::uint32_t owner, std::uint32_t group) override;

 private:
  using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
  // A name in a durable directory: a subdirectory, or a file (by node).
  struct Name {
    bool directory = false;
    int node = 0;
  };
  using Names = std::map<std::string, Name>;

  // Counts a sync point; true when the power goes at it.
  bool CutsHere(const std::string& what);
  int SyncFile(int fd);
  int SyncNames(const std::string& host_path);
  // The node of a file: its bytes' durable state, apart from the inode
  // number the host may give again to a later file.
  int NodeOf(const Identity& identity);
  int NewNode(const Identity& identity);
  // The names under host_path as they stand now, each file given its node.
  Names LiveNames(const std::string& host_path);
  void Snapshot(const std::string& host_path);  // the tree now counts as durable
  void WriteDurable(const std::string& host_path);

  Disk& inner_;
  std::string root_;
  int cut_at_ = 0;
  int points_ = 0;
  bool cut_ = false;
  std::string cut_point_;
  std::map<Identity, int> node_of_;
  int next_node_ = 1;
  std::map<int, std::string> durable_bytes_;    // node -> bytes as last synced
  std::map<std::string, Names> durable_names_;  // directory -> names as last synced
  std::map<int, std::string> open_paths_;       // descriptor -> host path
  std::vector<int> sync_results_;               // of the syncs begun
};

}  // namespace trelk
