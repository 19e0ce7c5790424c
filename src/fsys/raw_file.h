// Whole files as bytes, by host path: for the operator's tools, which name
// files on the host's command line rather than by DOS path. Nothing is
// translated: the bytes come and go exactly as they stand.
//
// raw_file.h against host_file.h: both name files by host path and go
// through the Disk, never through the FileSystem's DOS paths. raw_file.h
// takes or gives a file whole: ReadWholeFile holds it in memory (a
// configuration record, a --files-in list: small files, or files bounded by
// a max_size), and WholeFileReplacement puts a new file in place whole
// through a temporary, written a block at a time (the --summary record,
// trelk-config's record), so that a reader sees the old file or the new one.
// host_file.h streams a file block by block (HostFileReader; HostFileWriter,
// which makes a new file at its own name), for files of any size (the
// site's copies of listings).
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fsys/disk.h"

namespace trelk {

// Whether a host path names an existing entry (file or directory). A Stat
// failure (such as a directory that cannot be searched) throws Failure.
bool HostPathExists(Disk& disk, const std::string& host_path);

// The whole content of the file at host_path. A missing file throws Failure 53
// (76 when its directory is missing), a directory or anything else that is
// not a regular file 75, and a file of more than max_size bytes 75, with its
// size: nothing is read then.
std::string ReadWholeFile(Disk& disk, const std::string& host_path,
                          std::int64_t max_size = std::numeric_limits<std::int64_t>::max());

// A whole file's replacement for bytes made piece by piece: they are gathered in a
// block of kBlockSize and written a block at a time to the temporary (the
// host asked to start writing each to the disk), so that the whole text is
// never held. The constructor creates the temporary
// (and throws Failure as ReplaceWholeFile does, below); Commit() writes the rest and
// replaces the target. Destroyed without Commit() (a failure on the way), the
// temporary is removed and the target stays as it was.
class WholeFileReplacement {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // What a symbolic link at the name gets: the file it leads to replaced
  // (the operator's own file named on the command line), or the link
  // itself, so that nothing is written through it (a run's output). A FIFO
  // or anything else that is no regular file or directory at the name is
  // replaced itself either way, never opened.
  enum class AtALink { kFollow, kReplace };

  WholeFileReplacement(Disk& disk, const std::string& host_path,
                       AtALink at_a_link = AtALink::kFollow);
  ~WholeFileReplacement();
  WholeFileReplacement(const WholeFileReplacement&) = delete;
  WholeFileReplacement& operator=(const WholeFileReplacement&) = delete;

  void Write(std::string_view piece);  // throws Failure when a block cannot be written
  void Commit();

 private:
  [[noreturn]] void Fail(int err, std::string_view what);
  void WriteBlock();

  Disk& disk_;
  std::string host_path_;  // the file replaced (where its links lead, when followed)
  std::string temp_path_;
  FileInfo target_;  // what stands at host_path_ (a link's own entry when not followed)
  FileInfo made_;
  int fd_ = -1;
  std::vector<char> block_;
  std::size_t used_ = 0;
};

// Replaces (or creates) the file at host_path with bytes: they go to a
// temporary beside it, which is synced and renamed over the target, so the
// target is either its old or its complete new self. An existing target's
// permission bits, owner and group are kept (a target whose owner cannot be
// kept is not replaced). A symbolic link is followed: the file it leads to is
// replaced, beside itself, and the link stays a link (unless at_a_link, as
// for WholeFileReplacement, says otherwise). On failure the temporary is
// removed and Failure thrown; the target is untouched.
void ReplaceWholeFile(
    Disk& disk, const std::string& host_path, std::string_view bytes,
    WholeFileReplacement::AtALink at_a_link = WholeFileReplacement::AtALink::kFollow);

}  // namespace trelk
