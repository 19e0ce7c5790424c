// The files host folders hold, each folder read with one listing of its
// names: for comparing listings' lines with what is on disk.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fsys/file_system.h"

namespace trelk {

struct FolderFile {
  std::string name;  // as the host spells it
  std::int64_t size = 0;
  std::int64_t mtime_seconds = 0;
};

// The regular files of the folder at host_folder (a symbolic link counts as
// the file it leads to; subfolders, links that lead nowhere, FIFOs and
// devices are left out), in the order of their names' bytes. Returns the
// errno of a folder that cannot be read (0 when it was read).
int ReadFolderFiles(Disk& disk, const std::string& host_folder, std::vector<FolderFile>* files);

// ReadFolderFiles of a list of folders, in order, read a few folders ahead
// on threads of its own (which take no signal), so that looking at each file
// of the next folders overlaps the work on this one and each other. Holds at
// most kAhead folders that were read and not taken.
class FolderFilesAhead {
 public:
  static constexpr std::size_t kAhead = 16;
  static constexpr std::size_t kMostThreads = 8;

  // disk must allow its ListDirectoryInfo from other threads (PosixDisk
  // does: it keeps no state between such calls).
  FolderFilesAhead(Disk& disk, std::vector<std::string> folders);
  ~FolderFilesAhead();
  FolderFilesAhead(const FolderFilesAhead&) = delete;
  FolderFilesAhead& operator=(const FolderFilesAhead&) = delete;

  // The files of the next folder of the list; nothing is left after the last.
  std::vector<FolderFile> Next();

 private:
  void ReadAhead();

  Disk& disk_;
  const std::vector<std::string> folders_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<FolderFile>> read_;  // by the folder's place in the list
  std::vector<bool> done_;
  std::size_t next_to_read_ = 0;
  std::size_t taken_ = 0;  // folders given by Next()
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace trelk
