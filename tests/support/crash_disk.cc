/*
 * Passes disk calls on to inner_ while keeping a model of what a power cut would leave. The model
 * is two maps joined by node numbers, directory to names and node to bytes, so a file's name and
 * its content become durable through separate syncs. The constructor fills both from the tree it
 * finds, SyncFile and SyncNames update them during the run, and Restore writes them back over the
 * tree. Sync and SyncDirectory go through CutsHere, which sets cut_ at the chosen point; the
 * forwarding methods that can fail test that flag before they reach inner_.
 */
#include "support/crash_disk.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace trelk {

namespace {

// The whole content of a file, read through a descriptor of it (opened
// afresh through /proc, whatever the descriptor was opened for).
std::string BytesOf(int fd) {
  // Opening the /proc entry gives a separate file offset, so the read starts at byte 0 and does
  // not move the caller's position in fd. It also works when the file has been renamed or unlinked
  // since it was opened.
  return test_support::ReadHostFile("/proc/self/fd/" + std::to_string(fd));
}

std::string BytesAt(const std::string& host_path) { return test_support::ReadHostFile(host_path); }

}  // namespace

// Whatever lies under the root at this moment counts as durable, so a test has to lay out its
// starting files first. Files added later without syncs are gone after Restore.
CrashDisk::CrashDisk(Disk& inner, std::string root) : inner_(inner), root_(std::move(root)) {
  Snapshot(root_);
}

// Giving a known identity a new number leaves the old node's bytes in durable_bytes_. If A is node
// 1 and is removed, and a new file B gets the same inode as node 2, a durable name A still leads
// to the bytes of node 1.
int CrashDisk::NewNode(const Identity& identity) {
  node_of_[identity] = next_node_;
  return next_node_++;
}

int CrashDisk::NodeOf(const Identity& identity) {
  const auto it = node_of_.find(identity);
  return it != node_of_.end() ? it->second : NewNode(identity);
}

// Only directories and regular files are listed; other kinds of entry are not in the model and do
// not come back on Restore. Directories carry node 0, which no file has because numbering starts
// at 1.
CrashDisk::Names CrashDisk::LiveNames(const std::string& host_path) {
  Names names;
  std::vector<std::string> entries;
  if (inner_.ListDirectory(host_path, &entries) != 0) return names;
  for (const std::string& entry : entries) {
    FileInfo info;
    if (inner_.StatEntry(host_path + "/" + entry, &info) != 0 || !info.exists) continue;
    if (info.is_directory) {
      names[entry] = Name{true, 0};
    } else if (info.is_regular) {
      names[entry] = Name{false, NodeOf({info.device, info.inode})};
    }
  }
  return names;
}

void CrashDisk::Snapshot(const std::string& host_path) {
  Names names = LiveNames(host_path);
  for (const auto& [entry, name] : names) {
    const std::string path = host_path + "/" + entry;
    if (name.directory) {
      Snapshot(path);
    } else {
      durable_bytes_[name.node] = BytesAt(path);
    }
  }
  // Moved only now, because the loop above still reads names.
  durable_names_[host_path] = std::move(names);
}

// The count starts at 1, so a cut_at_ of 0 never matches. With CutAt(3) two sync points pass and
// the third sets cut_; callers test cut_ first, so points_ then stays at 3.
bool CrashDisk::CutsHere(const std::string& what) {
  ++points_;
  if (points_ != cut_at_) return false;
  cut_ = true;
  cut_point_ = what;
  return true;
}

// No real sync is asked for: what counts is what the run asked to be made
// durable, and when.
int CrashDisk::SyncFile(int fd) {
  // The node comes from the descriptor, not from a path, so a file renamed since it was opened is
  // still credited correctly. Its bytes return on Restore only if a durable directory also names
  // that node.
  FileInfo info;
  if (int err = inner_.StatOpen(fd, &info); err != 0) return err;
  durable_bytes_[NodeOf({info.device, info.inode})] = BytesOf(fd);
  return 0;
}

int CrashDisk::SyncNames(const std::string& host_path) {
  FileInfo info;
  if (int err = inner_.Stat(host_path, &info); err != 0) return err;
  if (!info.exists || !info.is_directory) return ENOENT;
  // Replaces the whole set, so additions, renames and removals in this directory since its last
  // sync become durable together. Subdirectories keep their own sets.
  durable_names_[host_path] = LiveNames(host_path);
  return 0;
}

void CrashDisk::WriteDurable(const std::string& host_path) {
  const auto it = durable_names_.find(host_path);
  if (it == durable_names_.end()) return;  // made, but none of its names durable
  for (const auto& [entry, name] : it->second) {
    const std::string path = host_path + "/" + entry;
    if (name.directory) {
      std::filesystem::create_directory(path);
      WriteDurable(path);
      continue;
    }
    // A file whose name was synced but whose bytes never were comes back empty. Hard links to one
    // node come back as separate files with equal bytes, and modes and times are not part of the
    // model.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto bytes = durable_bytes_.find(name.node);
    if (bytes != durable_bytes_.end()) out << bytes->second;
  }
}

// Works on the host tree directly, not through inner_, and keeps the root directory itself. cut_
// stays set, so the restored tree has to be read through another disk.
void CrashDisk::Restore() {
  for (const auto& entry : std::filesystem::directory_iterator(root_)) {
    std::filesystem::remove_all(entry.path());
  }
  WriteDurable(root_);
}

int CrashDisk::Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) {
  if (cut_) return EIO;
  FileInfo before;
  // Must be read before the open, because afterwards a file just created could not be told from
  // one that was already there.
  if (mode != OpenMode::kRead) inner_.StatEntry(host_path, &before);
  if (int err = inner_.Open(host_path, mode, fd, info); err != 0) return err;
  open_paths_[*fd] = host_path;
  if (mode != OpenMode::kRead) {
    FileInfo now;
    // An existing file opened again keeps its node, and with it the bytes last synced, even if the
    // open or later writes change its live content.
    if (inner_.StatOpen(*fd, &now) == 0 &&
        !(before.exists && before.is_regular && before.device == now.device &&
          before.inode == now.inode)) {
      NewNode({now.device, now.inode});  // a new file, whatever inode it was given
    }
  }
  return 0;
}

int CrashDisk::Read(int fd, char* buffer, std::size_t size, std::size_t* got) {
  if (cut_) return EIO;
  return inner_.Read(fd, buffer, size, got);
}

int CrashDisk::Write(int fd, const char* buffer, std::size_t size) {
  if (cut_) return EIO;
  return inner_.Write(fd, buffer, size);
}

int CrashDisk::Seek(int fd, std::int64_t offset) {
  if (cut_) return EIO;
  return inner_.Seek(fd, offset);
}

int CrashDisk::FileSize(int fd, std::int64_t* size) {
  if (cut_) return EIO;
  return inner_.FileSize(fd, size);
}

int CrashDisk::StatOpen(int fd, FileInfo* info) {
  if (cut_) return EIO;
  return inner_.StatOpen(fd, info);
}

int CrashDisk::Truncate(int fd, std::int64_t size) {
  if (cut_) return EIO;
  return inner_.Truncate(fd, size);
}

int CrashDisk::Sync(int fd) {
  // A cut returns before SyncFile, so the sync that fails records nothing. The path from
  // open_paths_ serves only as the label for cut_point_.
  if (cut_ || CutsHere("Sync " + open_paths_[fd])) return EIO;
  return SyncFile(fd);
}

// Makes nothing durable in the model, so it is neither a sync point nor passed on.
void CrashDisk::StartWriteBack(int /*fd*/) {}

// The syncs are done at once, and EndSyncs only hands over the results, files first. With two
// files, one directory and the cut at the second file, the results are 0, EIO, EIO, and only the
// first file's bytes became durable.
void CrashDisk::BeginSyncs(const std::vector<int>& fds,
                           const std::vector<std::string>& directories) {
  sync_results_.clear();
  for (const int fd : fds) sync_results_.push_back(Sync(fd));
  for (const std::string& directory : directories)
    sync_results_.push_back(SyncDirectory(directory));
}

void CrashDisk::EndSyncs(std::vector<int>* errors) {
  *errors = std::move(sync_results_);
  // A moved-from vector has unspecified content, so it is emptied explicitly.
  sync_results_.clear();
}

// Still closes the real descriptor after the cut, so the run can release everything before
// Restore, and then reports success.
int CrashDisk::Close(int fd) {
  open_paths_.erase(fd);
  const int err = inner_.Close(fd);
  return cut_ ? 0 : err;
}

int CrashDisk::SyncDirectory(const std::string& host_path) {
  if (cut_ || CutsHere("SyncDirectory " + host_path)) return EIO;
  return SyncNames(host_path);
}

int CrashDisk::WatchDirectory(const std::string& host_path, int* watch) {
  if (cut_) return EIO;
  return inner_.WatchDirectory(host_path, watch);
}

void CrashDisk::EndWatch(int watch) { inner_.EndWatch(watch); }

int CrashDisk::ReadNameChanges(std::vector<NameChange>* changes) {
  if (cut_) return EIO;
  return inner_.ReadNameChanges(changes);
}

int CrashDisk::Stat(const std::string& host_path, FileInfo* info) {
  if (cut_) return EIO;
  return inner_.Stat(host_path, info);
}

int CrashDisk::StatEntry(const std::string& host_path, FileInfo* info) {
  if (cut_) return EIO;
  return inner_.StatEntry(host_path, info);
}

int CrashDisk::ListDirectory(const std::string& host_path, std::vector<std::string>* names) {
  if (cut_) return EIO;
  return inner_.ListDirectory(host_path, names);
}

// Changes the live tree only. If a synced temporary file is renamed over a durable B and the power
// goes before the directory's sync, Restore brings back B with its old bytes.
int CrashDisk::Rename(const std::string& from, const std::string& to) {
  if (cut_) return EIO;
  return inner_.Rename(from, to);
}

int CrashDisk::Exchange(const std::string& a, const std::string& b) {
  if (cut_) return EIO;
  return inner_.Exchange(a, b);
}

int CrashDisk::Link(const std::string& existing, const std::string& new_name) {
  if (cut_) return EIO;
  return inner_.Link(existing, new_name);
}

int CrashDisk::Remove(const std::string& host_path) {
  if (cut_) return EIO;
  return inner_.Remove(host_path);
}

int CrashDisk::MakeDirectory(const std::string& host_path) {
  if (cut_) return EIO;
  return inner_.MakeDirectory(host_path);
}

int CrashDisk::RemoveDirectory(const std::string& host_path) {
  if (cut_) return EIO;
  return inner_.RemoveDirectory(host_path);
}

int CrashDisk::OpenDirectory(const std::string& host_path, bool follow_link, int* dir_fd) {
  if (cut_) return EIO;
  return inner_.OpenDirectory(host_path, follow_link, dir_fd);
}

int CrashDisk::ListDirectoryAt(int dir_fd, std::vector<std::string>* names) {
  if (cut_) return EIO;
  return inner_.ListDirectoryAt(dir_fd, names);
}

int CrashDisk::RemoveTreeAt(int dir_fd, const std::string& name) {
  if (cut_) return EIO;
  return inner_.RemoveTreeAt(dir_fd, name);
}

int CrashDisk::CanEnterDirectory(const std::string& host_path) {
  if (cut_) return EIO;
  return inner_.CanEnterDirectory(host_path);
}

int CrashDisk::SetModificationTime(const std::string& host_path, std::int64_t mtime_seconds) {
  if (cut_) return EIO;
  return inner_.SetModificationTime(host_path, mtime_seconds);
}

int CrashDisk::SetMode(const std::string& host_path, std::uint32_t mode) {
  if (cut_) return EIO;
  return inner_.SetMode(host_path, mode);
}

int CrashDisk::Adopt(int fd, const FileInfo& like) {
  if (cut_) return EIO;
  return inner_.Adopt(fd, like);
}

int CrashDisk::LockFile(const std::string& host_path, int* fd) {
  if (cut_) return EIO;
  FileInfo before;
  inner_.StatEntry(host_path, &before);
  if (int err = inner_.LockFile(host_path, fd); err != 0) return err;
  FileInfo now;
  // As in Open, a lock file created by this call gets a fresh node, while one already there keeps
  // its own.
  if (inner_.StatOpen(*fd, &now) == 0 && !(before.exists && before.inode == now.inode)) {
    NewNode({now.device, now.inode});
  }
  open_paths_[*fd] = host_path;
  return 0;
}

int CrashDisk::CurrentDirectory(std::string* host_path) {
  return inner_.CurrentDirectory(host_path);
}

int CrashDisk::ChangeDirectory(const std::string& host_path) {
  if (cut_) return EIO;
  return inner_.ChangeDirectory(host_path);
}

int CrashDisk::ReadLink(const std::string& host_path, std::string* target) {
  if (cut_) return EIO;
  return inner_.ReadLink(host_path, target);
}

int CrashDisk::SetOwner(const std::string& host_path, std::uint32_t owner, std::uint32_t group) {
  if (cut_) return EIO;
  return inner_.SetOwner(host_path, owner, group);
}

}  // namespace trelk
