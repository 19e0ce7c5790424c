/*
 * Reads, writes and removes files by host path on a Disk that reports errno values, which
 * FailOnHostPath turns into a thrown Failure. The reader and the writer each own one descriptor,
 * with -1 in fd_ standing for none, so their destructors know whether to close. The writer gathers
 * small pieces in buffer_, and its Close has to be called for the last of them to reach the file.
 */
#include "fsys/host_file.h"

#include <cerrno>
#include <utility>
#include <vector>

#include "fsys/failure.h"
#include "fsys/host_path.h"

namespace trelk {

void FailOnHostPath(Disk& disk, int err, std::string_view what, const std::string& host_path) {
  int code = FailureCodeForErrno(err);
  // ENOENT fits a missing file and a missing folder alike, so the parent is examined: for
  // /a/b/c.txt, /a/b decides which code is thrown.
  if (err == ENOENT) {
    FileInfo parent;
    const bool parent_there =
        disk.Stat(HostParentOf(host_path), &parent) == 0 && parent.is_directory;
    code = parent_there ? kFileNotFound : kPathNotFound;
  }
  throw Failure(code, std::string(what), {}, host_path, err);
}

HostFileReader::HostFileReader(Disk& disk, std::string host_path)
    : disk_(disk), host_path_(std::move(host_path)) {
  if (int err = disk_.Open(host_path_, OpenMode::kRead, &fd_); err != 0) {
    fd_ = -1;
    // Taken apart from the other errors so that the message says a directory was met.
    if (err == EISDIR) {
      throw Failure(kPathFileAccessError, "open for reading (a directory)", {}, host_path_, err);
    }
    FailOnHostPath(disk_, err, "open for reading", host_path_);
  }
}

HostFileReader::~HostFileReader() {
  if (fd_ >= 0) disk_.Close(fd_);
}

std::size_t HostFileReader::Read(char* buffer, std::size_t size) {
  std::size_t got = 0;
  if (int err = disk_.Read(fd_, buffer, size, &got); err != 0)
    FailOnHostPath(disk_, err, "read", host_path_);
  return got;
}

void HostFileReader::Seek(std::uint64_t offset) {
  if (int err = disk_.Seek(fd_, static_cast<std::int64_t>(offset)); err != 0) {
    FailOnHostPath(disk_, err, "seek in", host_path_);
  }
}

HostFileWriter::HostFileWriter(Disk& disk, std::string host_path, std::size_t buffer_size)
    : disk_(disk), host_path_(std::move(host_path)), buffer_size_(buffer_size) {
  if (int err = disk_.Open(host_path_, OpenMode::kWriteExclusive, &fd_); err != 0) {
    fd_ = -1;
    FailOnHostPath(disk_, err, "create", host_path_);
  }
  // Write never lets the buffer grow past buffer_size_, so this one reservation is enough.
  buffer_.reserve(buffer_size_);
}

HostFileWriter::~HostFileWriter() {
  // Bytes still in buffer_ are dropped here, not written: a destructor could not report a failed
  // write.
  if (fd_ >= 0) disk_.Close(fd_);
}

void HostFileWriter::Write(std::string_view bytes) {
  // What is held goes out first, which keeps the bytes in order. With 256 KiB, 200 held and 100
  // arriving, the 200 are written and the 100 held; a piece of 300 KiB then flushes those and goes
  // to the disk directly.
  if (buffer_.size() + bytes.size() > buffer_size_) Flush();
  if (bytes.size() >= buffer_size_) {
    if (int err = disk_.Write(fd_, bytes.data(), bytes.size()); err != 0) {
      FailOnHostPath(disk_, err, "write", host_path_);
    }
    written_ += bytes.size();
    return;
  }
  buffer_.append(bytes);
}

void HostFileWriter::Flush() {
  if (buffer_.empty()) return;
  if (int err = disk_.Write(fd_, buffer_.data(), buffer_.size()); err != 0) {
    FailOnHostPath(disk_, err, "write", host_path_);
  }
  // Counted only after the write succeeded and together with the clearing, so size() is the same
  // before and after a flush.
  written_ += buffer_.size();
  buffer_.clear();
}

void HostFileWriter::Close() {
  Flush();
  // fd_ is given up before the close: if that fails and throws, the destructor must not close the
  // same number again.
  const int fd = std::exchange(fd_, -1);
  if (int err = disk_.Close(fd); err != 0) FailOnHostPath(disk_, err, "close", host_path_);
}

void RemoveTree(Disk& disk, const std::string& host_path) {
  // From the folder that holds it: the removal works by descriptor from
  // there and never leaves what it removes (RemoveTreeAt).
  std::string path = host_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "/a/b/" arrives here as "/a/b" and splits into "/a" and "b"; "/x" gives "/" and "x", a bare
  // "x" gives "." and "x".
  const std::size_t slash = path.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  int dir_fd = -1;
  if (int err = disk.OpenDirectory(parent, true, &dir_fd); err != 0) {
    if (err == ENOENT || err == ENOTDIR) return;  // nothing there to remove
    FailOnHostPath(disk, err, "open the folder", parent);
  }
  const int err = disk.RemoveTreeAt(dir_fd, name);
  // Closed before err is looked at, because FailOnHostPath throws.
  disk.Close(dir_fd);
  if (err != 0) FailOnHostPath(disk, err, "remove", host_path);
}

// dir_fd stays open and remains the caller's, on failure too.
void RemoveTreeIn(Disk& disk, int dir_fd, const std::string& name, const std::string& host_path) {
  if (int err = disk.RemoveTreeAt(dir_fd, name); err != 0) {
    FailOnHostPath(disk, err, "remove", host_path);
  }
}

}  // namespace trelk
