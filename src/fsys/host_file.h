// Files by host path, read and written in large blocks: for the operator's
// tools that make files outside the board (a web site of its listings) and
// read files too large to hold whole. Every failure throws Failure with the
// host path. (A file small enough to hold whole: fsys/raw_file.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fsys/disk.h"

namespace trelk {

// Throws the Failure for errno err of what was done to host_path; a missing
// file is told apart from a missing directory on its way (53 or 76).
[[noreturn]] void FailOnHostPath(Disk& disk, int err, std::string_view what,
                                 const std::string& host_path);

// Reads a file from its start. A missing file fails with code 53 (76 when
// its directory is missing), a directory with 75.
class HostFileReader {
 public:
  HostFileReader(Disk& disk, std::string host_path);
  ~HostFileReader();
  HostFileReader(const HostFileReader&) = delete;
  HostFileReader& operator=(const HostFileReader&) = delete;

  // Reads up to size bytes into buffer; 0 only at the end of the file.
  std::size_t Read(char* buffer, std::size_t size);
  // Goes on reading from the file's byte offset.
  void Seek(std::uint64_t offset);
  const std::string& host_path() const { return host_path_; }

 private:
  Disk& disk_;
  std::string host_path_;
  int fd_ = -1;
};

// Creates a new file (an existing name fails with its errno's code) and
// writes it in blocks. Close() flushes and closes, and reports a failure;
// destroyed without Close(), the file is closed quietly and left as it is.
class HostFileWriter {
 public:
  // buffer_size: the bytes held before they are written (less for one of
  // many files written at once).
  HostFileWriter(Disk& disk, std::string host_path, std::size_t buffer_size = kBufferSize);
  ~HostFileWriter();
  HostFileWriter(const HostFileWriter&) = delete;
  HostFileWriter& operator=(const HostFileWriter&) = delete;

  void Write(std::string_view bytes);
  void Close();
  // Bytes written so far, buffered ones included.
  std::size_t size() const { return written_ + buffer_.size(); }
  const std::string& host_path() const { return host_path_; }

  static constexpr std::size_t kBufferSize = 256 * 1024;

 private:
  void Flush();

  Disk& disk_;
  std::string host_path_;
  int fd_ = -1;
  std::string buffer_;
  std::size_t buffer_size_;
  std::size_t written_ = 0;
};

// Removes a file, or a directory and everything under it, from the folder
// that holds it by directory descriptors (Disk::RemoveTreeAt): symbolic
// links are removed, never followed, and a folder swapped for a link or
// another folder while it is removed is never entered. A missing path is no
// error.
void RemoveTree(Disk& disk, const std::string& host_path);
// The same for the entry name of an open folder (host_path names it in a
// failure).
void RemoveTreeIn(Disk& disk, int dir_fd, const std::string& name, const std::string& host_path);

}  // namespace trelk
