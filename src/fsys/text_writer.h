// Writing text files: pieces and CR LF lines, buffered in large blocks.
// No Ctrl-Z is ever written by the system.
//
// Four ways to open:
//  - Create: an existing file is emptied first, a missing one created.
//  - Append: a missing file is created; in an existing file writing starts at
//    its end, or at the first Ctrl-Z within its last 128 bytes.
//  - Replace: the text goes to a temporary file beside the target, in the same
//    directory (".<name>.trelk-tmp-new", left by a killed run until the
//    next run replaces the same target); Commit()
//    flushes it to disk and renames it over the target (keeping the target's
//    permission bits), so the target is always either its old or its complete
//    new self. Destroyed without Commit(), the temporary is removed. Two
//    writers at one target in one run each get a temporary of their own
//    (".<name>.trelk-tmp-new2" and on).
//  - Scratch: a part the run writes, reads back and throws away (a listing's
//    body and index before they are joined): a temporary as for Replace,
//    beside the name the part is known by, and never put in place. Closed or
//    destroyed, it is removed, so that no part outlives the run that wrote it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fsys/file_system.h"

namespace trelk {

class TextWriter {
 public:
  enum class Mode { kCreate, kAppend, kReplace, kScratch };

  static constexpr std::size_t kBufferSize = 64 * 1024;
  // For the bulk streams (rewritten listings, the listing bodies, the
  // joins): fewer, larger writes, which the file system keeps in large
  // folios. Only the bytes written take memory, so a small file costs no
  // more than with kBufferSize.
  static constexpr std::size_t kBulkBufferSize = 1024 * 1024;

  TextWriter(const FileSystem& fs, std::string_view dos_path, Mode mode,
             std::size_t buffer_size = kBufferSize);
  // Replace, for a target whose host path was looked up already (what a
  // lookup of dos_path gives) and that a look made just before found as seen
  // (a link followed; exists false: nothing to tell). The name is not looked
  // up or looked at again, unless a waiting replacement of it is put in place
  // first, which makes seen stale.
  TextWriter(const FileSystem& fs, std::string_view dos_path, const std::string& host_path,
             const FileInfo& seen, std::size_t buffer_size = kBufferSize);
  // Best effort: flushes and closes (a Replace writer removes its temporary);
  // never throws. Call Close() or Commit() to see failures.
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void Write(std::string_view piece);     // no line end
  void WriteLine(std::string_view line);  // the line and CR LF
  void WriteLine() { WriteLine({}); }
  void Flush();
  // Flushes, and has the host start writing what was written to the disk
  // (see Disk::StartWriteBack).
  void StartWriteBack();
  // Flushes, then goes on writing at offset (beyond the end leaves a hole
  // to be written later).
  void SeekTo(std::int64_t offset);
  // From now on, notes whether any byte written is a Ctrl-Z (a join ends a
  // part at its first one).
  void WatchForCtrlZ() { watch_ctrl_z_ = true; }
  bool wrote_ctrl_z() const;
  // Replace and Scratch: flushes, then writes the temporary's bytes from
  // offset on to out.
  void CopyWrittenTo(std::int64_t offset, TextWriter& out);
  // Replace and Scratch: flushes, then hands the temporary's bytes from
  // offset on to take, a block at a time (in the writer's own buffer: take
  // writes elsewhere), until it returns false.
  void ReadWritten(std::int64_t offset, const std::function<bool(std::string_view)>& take);
  // Goes on at the end of what was written as an Append writer opened now
  // would: at the first Ctrl-Z within the last 128 bytes, which is cut off
  // (a part appended to across the run, reopened as it were).
  void ResumeAppend();
  // Flushes and gives the buffer's memory back until ResumeAppend (a part
  // that waits, open, while other files are written).
  void Park();
  // Create/Append: flushes and closes. Replace and Scratch: the same as
  // Abandon().
  void Close();
  // Replace only: flush, sync, close and rename over the target.
  void Commit();
  // Replace and Scratch: close and remove the temporary; the target stays
  // as it was.
  // Create/Append: the same as CloseQuietly().
  void Abandon() noexcept;
  // Flushes and closes without throwing (the run's end after a failure).
  void CloseQuietly() noexcept;

  bool is_open() const { return fd_ >= 0; }
  const std::string& dos_path() const { return dos_path_; }
  const std::string& host_path() const { return host_path_; }
  // The bytes written to the file so far (a Create writer's file, once
  // closed, is that long).
  std::int64_t bytes_written() const { return bytes_written_; }
  // The bytes handed to the writer so far, written out or not.
  std::int64_t bytes_taken() const {
    return bytes_written_ + static_cast<std::int64_t>(buffer_.size());
  }
  // Create and Append: what the file was when opened (its identity stays);
  // Replace: the temporary, whose identity the target takes at Commit();
  // Scratch: the temporary.
  const FileInfo& opened() const { return opened_; }
  // Replace: the new file as Commit() put it in place (its identity, size
  // and date), or nothing (exists is false) before.
  const FileInfo& committed() const { return committed_; }

 private:
  bool temporary() const { return mode_ == Mode::kReplace || mode_ == Mode::kScratch; }
  void OpenForAppend();
  // seen: what the lookup of the target saw there, where it looked; missing:
  // the lookup found no entry of the name in any spelling.
  void OpenTemporary(const FileInfo* seen = nullptr, bool missing = false);
  void DropTemporary() noexcept;  // removes it and gives its name back
  void FlushBuffer();             // writes, then checks for an interrupt; throws on failure
  int WriteBuffered() noexcept;   // errno; the buffer is empty afterwards

  const FileSystem& fs_;
  std::string dos_path_;
  std::string host_path_;
  std::string temp_path_;  // Replace and Scratch modes
  Mode mode_;
  int fd_ = -1;
  FileInfo opened_;
  // The temporary was made without its folder's owner (OpenMode::kWriteReplacing).
  bool folder_owner_later_ = false;
  std::int64_t bytes_written_ = 0;
  FileInfo committed_;
  std::size_t buffer_size_;
  std::string buffer_;
  bool watch_ctrl_z_ = false;
  bool wrote_ctrl_z_ = false;  // among the bytes flushed
};

}  // namespace trelk
