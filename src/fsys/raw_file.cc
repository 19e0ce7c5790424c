#include "fsys/raw_file.h"

#include <algorithm>
#include <cerrno>

#include "fsys/failure.h"
#include "fsys/host_file.h"
#include "fsys/host_path.h"
#include "fsys/replacement.h"
#include "fsys/temporary_name.h"

namespace trelk {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// The file a path leads to once every symbolic link at its end is followed
// (a link's relative target is taken from the link's directory). A path that
// is no link, or whose link leads nowhere yet, is its own end.
std::string FollowLinks(Disk& disk, std::string host_path) {
  constexpr int kMostLinks = 40;  // as the kernel allows, so that a link loop ends
  for (int i = 0; i < kMostLinks; ++i) {
    std::string target;
    const int err = disk.ReadLink(host_path, &target);
    if (err == EINVAL || err == ENOENT) return host_path;
    if (err != 0) FailOnHostPath(disk, err, "follow the link", host_path);
    if (target.empty() || target[0] != '/') {
      const std::size_t slash = host_path.find_last_of('/');
      if (slash != std::string::npos) target = host_path.substr(0, slash + 1) + target;
    }
    host_path = std::move(target);
  }
  throw Failure(kPathFileAccessError, "follow the link (too many levels)", {}, host_path, ELOOP);
}

}  // namespace

bool HostPathExists(Disk& disk, const std::string& host_path) {
  FileInfo info;
  if (int err = disk.Stat(host_path, &info); err != 0)
    FailOnHostPath(disk, err, "look up", host_path);
  return info.exists;
}

std::string ReadWholeFile(Disk& disk, const std::string& host_path, std::int64_t max_size) {
  FileInfo info;
  if (int err = disk.Stat(host_path, &info); err != 0)
    FailOnHostPath(disk, err, "open for reading", host_path);
  if (info.exists && info.is_directory) {
    throw Failure(kPathFileAccessError, "open for reading (a directory)", {}, host_path, EISDIR);
  }
  int fd = -1;
  if (int err = disk.Open(host_path, OpenMode::kRead, &fd, &info); err != 0) {
    FailOnHostPath(disk, err, "open for reading", host_path);
  }
  const auto too_large = [&](std::int64_t size) {
    disk.Close(fd);
    throw Failure(kPathFileAccessError,
                  "read (the file is " + std::to_string(size) + " bytes; at most " +
                      std::to_string(max_size) + " are read)",
                  {}, host_path);
  };
  if (info.size > max_size) too_large(info.size);
  std::string bytes;
  std::size_t have = 0;
  for (;;) {
    // A file that grows while it is read is held to the same bound.
    const auto left = static_cast<std::uint64_t>(max_size) - have;  // one more tells "too large"
    const std::size_t want = left >= kBlockSize ? kBlockSize : static_cast<std::size_t>(left) + 1;
    bytes.resize(have + want);
    std::size_t got = 0;
    if (int err = disk.Read(fd, bytes.data() + have, want, &got); err != 0) {
      disk.Close(fd);
      FailOnHostPath(disk, err, "read", host_path);
    }
    have += got;
    if (static_cast<std::int64_t>(have) > max_size) too_large(static_cast<std::int64_t>(have));
    if (got == 0) break;
  }
  bytes.resize(have);
  disk.Close(fd);
  return bytes;
}

void ReplaceWholeFile(Disk& disk, const std::string& link_path, std::string_view bytes,
                      WholeFileReplacement::AtALink at_a_link) {
  WholeFileReplacement file(disk, link_path, at_a_link);
  file.Write(bytes);
  file.Commit();
}

WholeFileReplacement::WholeFileReplacement(Disk& disk, const std::string& link_path,
                                           AtALink at_a_link)
    : disk_(disk),
      host_path_(at_a_link == AtALink::kFollow ? FollowLinks(disk, link_path) : link_path) {
  const int looked = at_a_link == AtALink::kFollow ? disk_.Stat(host_path_, &target_)
                                                   : disk_.StatEntry(host_path_, &target_);
  if (looked != 0) FailOnHostPath(disk_, looked, "replace", host_path_);
  if (target_.exists && target_.is_directory) {
    throw Failure(kPathFileAccessError, "replace (a directory)", {}, host_path_, EISDIR);
  }
  temp_path_ = NameBeside(host_path_, UniqueTemporary());
  if (int err = disk_.Open(temp_path_, OpenMode::kWriteExclusive, &fd_, &made_); err != 0) {
    fd_ = -1;
    temp_path_.clear();
    FailOnHostPath(disk_, err, "create a temporary for", host_path_);
  }
  block_.resize(kBlockSize);
}

WholeFileReplacement::~WholeFileReplacement() {
  if (fd_ >= 0) disk_.Close(fd_);
  if (!temp_path_.empty()) disk_.Remove(temp_path_);
}

void WholeFileReplacement::Fail(int err, std::string_view what) {
  if (fd_ >= 0) disk_.Close(fd_);
  fd_ = -1;
  disk_.Remove(temp_path_);
  temp_path_.clear();
  FailOnHostPath(disk_, err, what, host_path_);
}

void WholeFileReplacement::WriteBlock() {
  if (used_ == 0) return;
  if (int err = disk_.Write(fd_, block_.data(), used_); err != 0) Fail(err, "write");
  used_ = 0;
  // The disk writes what is done while the rest is made: the sync at the
  // commit has less to wait for.
  disk_.StartWriteBack(fd_);
}

void WholeFileReplacement::Write(std::string_view piece) {
  if (fd_ < 0) throw Failure(kBadFileMode, "write to a file already replaced", {}, host_path_);
  while (!piece.empty()) {
    const std::size_t take = std::min(piece.size(), block_.size() - used_);
    std::copy_n(piece.data(), take, block_.data() + used_);
    used_ += take;
    piece.remove_prefix(take);
    if (used_ == block_.size()) WriteBlock();
  }
}

void WholeFileReplacement::Commit() {
  if (fd_ < 0) throw Failure(kBadFileMode, "replace a file already replaced", {}, host_path_);
  WriteBlock();
  // A file that another user owns stays theirs, or is not replaced; a link,
  // FIFO or other such thing replaced at its name passes nothing on.
  if (target_.exists && target_.is_regular &&
      (made_.owner != target_.owner || made_.group != target_.group)) {
    if (int err = disk_.SetOwner(temp_path_, target_.owner, target_.group); err != 0) {
      Fail(err, "keep the owner of");
    }
  }
  if (const ReplacementResult done = CommitReplacement(disk_, fd_, temp_path_, host_path_);
      done.err != 0) {
    Fail(done.err, done.step);
  }
  temp_path_.clear();
  // The new name reaches the disk too.
  if (int err = disk_.SyncDirectory(HostParentOf(host_path_)); err != 0) {
    FailOnHostPath(disk_, err, "sync", host_path_);
  }
}

}  // namespace trelk
