#include "fsys/text_writer.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "fsys/dos_text.h"
#include "fsys/failure.h"
#include "fsys/interrupt.h"
#include "fsys/replacement.h"

namespace trelk {

namespace {

// An existing file may end in a Ctrl-Z; appending starts at the first one
// within this many bytes of the end, so that the mark does not hide the text.
constexpr std::int64_t kCtrlZWindow = 128;

}  // namespace

TextWriter::TextWriter(const FileSystem& fs, std::string_view dos_path, Mode mode,
                       std::size_t buffer_size)
    : fs_(fs),
      dos_path_(dos_path),
      // A replacement's target is looked up below, with what the lookup saw.
      host_path_(mode == Mode::kReplace ? std::string() : fs.HostPath(dos_path)),
      mode_(mode),
      buffer_size_(buffer_size) {
  switch (mode_) {
    case Mode::kCreate:
      if (int err = fs_.disk().Open(host_path_, OpenMode::kWriteTruncate, &fd_, &opened_);
          err != 0) {
        fd_ = -1;
        fs_.Fail(err, "create", dos_path_, host_path_);
      }
      break;
    case Mode::kAppend:
      OpenForAppend();
      break;
    case Mode::kReplace: {
      FileInfo seen;
      bool missing = false;
      host_path_ = fs_.HostPathSeen(dos_path_, &seen, &missing);
      OpenTemporary(&seen, missing);
      break;
    }
    case Mode::kScratch:
      OpenTemporary();
      break;
  }
  buffer_.reserve(buffer_size_);
}

TextWriter::TextWriter(const FileSystem& fs, std::string_view dos_path,
                       const std::string& host_path, const FileInfo& seen, std::size_t buffer_size)
    : fs_(fs),
      dos_path_(dos_path),
      host_path_(host_path),
      mode_(Mode::kReplace),
      buffer_size_(buffer_size) {
  if (fs_.Settle(host_path_)) {
    OpenTemporary();
  } else {
    OpenTemporary(&seen);
  }
  buffer_.reserve(buffer_size_);
}

TextWriter::~TextWriter() { CloseQuietly(); }

namespace {

// Where appending to a file of size bytes starts (see kCtrlZWindow), read
// through read_fd; an errno on failure.
int AppendStart(Disk& disk, int read_fd, std::int64_t size, std::int64_t* start) {
  *start = size;
  if (size == 0) return 0;
  const std::int64_t tail_start = size - std::min(size, kCtrlZWindow);
  std::string tail(static_cast<std::size_t>(size - tail_start), '\0');
  if (int err = disk.Seek(read_fd, tail_start); err != 0) return err;
  std::size_t have = 0;
  while (have < tail.size()) {
    std::size_t got = 0;
    if (int err = disk.Read(read_fd, tail.data() + have, tail.size() - have, &got); err != 0) {
      return err;
    }
    if (got == 0) break;
    have += got;
  }
  const std::size_t mark = tail.find(kCtrlZ);
  if (mark != std::string::npos && mark < have) {
    *start = tail_start + static_cast<std::int64_t>(mark);
  }
  return 0;
}

// The file open as fd (size bytes) cut at start, and fd placed there.
int PlaceAt(Disk& disk, int fd, std::int64_t size, std::int64_t start) {
  if (start < size) {
    if (int err = disk.Truncate(fd, start); err != 0) return err;
  }
  return disk.Seek(fd, start);
}

}  // namespace

void TextWriter::OpenForAppend() {
  Disk& disk = fs_.disk();
  int fd = -1;
  if (int err = disk.Open(host_path_, OpenMode::kReadWrite, &fd, &opened_); err != 0) {
    fs_.Fail(err, "open for appending", dos_path_, host_path_);
  }
  std::int64_t start = 0;
  int err = AppendStart(disk, fd, opened_.size, &start);
  if (err == 0) err = PlaceAt(disk, fd, opened_.size, start);
  if (err != 0) {
    disk.Close(fd);
    fs_.Fail(err, "open for appending", dos_path_, host_path_);
  }
  fd_ = fd;
}

void TextWriter::Park() {
  if (fd_ < 0) return;
  FlushBuffer();
  std::string().swap(buffer_);
}

void TextWriter::ResumeAppend() {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "write to a closed file", dos_path_, host_path_);
  FlushBuffer();
  buffer_.reserve(buffer_size_);
  Disk& disk = fs_.disk();
  std::int64_t size = 0;
  std::int64_t start = 0;
  int err = disk.FileSize(fd_, &size);
  if (err == 0 && size > 0) {
    // A temporary is open for writing only: its end is read apart.
    const std::string& path = temporary() ? temp_path_ : host_path_;
    int read_fd = -1;
    err = disk.Open(path, OpenMode::kRead, &read_fd);
    if (err == 0) {
      err = AppendStart(disk, read_fd, size, &start);
      disk.Close(read_fd);
    }
  }
  if (err == 0) err = PlaceAt(disk, fd_, size, start);
  if (err != 0) fs_.Fail(err, "open for appending", dos_path_, host_path_);
  bytes_written_ = start;
}

void TextWriter::OpenTemporary(const FileInfo* seen, bool missing) {
  Disk& disk = fs_.disk();
  // The lookup's own look at the name, where it found something other than a
  // directory (a link followed), tells that no directory stands there; so
  // does a lookup that found the name in no spelling (its folder, followed,
  // holds no entry of it, or a folder on its way is missing).
  const bool no_directory = missing || (seen != nullptr && seen->exists && !seen->is_directory);
  if (mode_ == Mode::kReplace && !no_directory) {
    // A directory at the name is never replaced; said before anything is
    // written, as the file's creation would say it.
    FileInfo target;
    if (disk.StatEntry(host_path_, &target) == 0 && target.exists && target.is_directory) {
      fs_.Fail(EISDIR, "create", dos_path_, host_path_);
    }
  }
  temp_path_ = fs_.ClaimTemporary(host_path_);
  // The temporary of a file found there takes that file's owner as it
  // replaces it; it needs its folder's only where the file is gone by then.
  folder_owner_later_ =
      mode_ == Mode::kReplace && seen != nullptr && seen->exists && seen->is_regular;
  const OpenMode open_mode =
      folder_owner_later_ ? OpenMode::kWriteReplacing : OpenMode::kWriteExclusive;
  int err = disk.Open(temp_path_, open_mode, &fd_, &opened_);
  if (err == EEXIST) {
    // Left by a run that was stopped: this run's writers never share a name.
    disk.Remove(temp_path_);
    err = disk.Open(temp_path_, open_mode, &fd_, &opened_);
  }
  if (err != 0) {
    fd_ = -1;
    fs_.ReleaseTemporary(temp_path_);
    temp_path_.clear();
    fs_.Fail(err, "create", dos_path_, host_path_);
  }
}

void TextWriter::DropTemporary() noexcept {
  if (temp_path_.empty()) return;
  fs_.disk().Remove(temp_path_);
  fs_.ReleaseTemporary(temp_path_);
  temp_path_.clear();
}

// Flushes first when the piece does not fit, so bytes keep their order. With 65,000 of 65,536
// bytes held, a piece of 1,000 forces a flush and is then buffered. A piece as large as the buffer
// or larger goes straight to the disk, and by then the buffer is always empty.
void TextWriter::Write(std::string_view piece) {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "write to a closed file", dos_path_, host_path_);
  if (buffer_.size() + piece.size() > buffer_size_) FlushBuffer();
  if (piece.size() < buffer_size_) {
    buffer_.append(piece);
    return;
  }
  if (int err = fs_.disk().Write(fd_, piece.data(), piece.size()); err != 0) {
    fs_.Fail(err, "write", dos_path_, host_path_);
  }
  bytes_written_ += static_cast<std::int64_t>(piece.size());
  if (watch_ctrl_z_ && piece.find(kCtrlZ) != std::string_view::npos) wrote_ctrl_z_ = true;
  CheckInterrupt();
}

void TextWriter::SeekTo(std::int64_t offset) {
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "write to a closed file", dos_path_, host_path_);
  // The held bytes belong to the old position, so they must go out before the move. bytes_written_
  // counts bytes, not the position, so bytes written over count again.
  FlushBuffer();
  if (int err = fs_.disk().Seek(fd_, offset); err != 0) {
    fs_.Fail(err, "write", dos_path_, host_path_);
  }
}

void TextWriter::CopyWrittenTo(std::int64_t offset, TextWriter& out) {
  ReadWritten(offset, [&out](std::string_view block) {
    out.Write(block);
    return true;
  });
}

void TextWriter::ReadWritten(std::int64_t offset,
                             const std::function<bool(std::string_view)>& take) {
  if (!temporary() || fd_ < 0) {
    throw Failure(kBadFileMode, "copy of a file not being replaced", dos_path_, host_path_);
  }
  FlushBuffer();
  Disk& disk = fs_.disk();
  int fd = -1;
  if (int err = disk.Open(temp_path_, OpenMode::kRead, &fd); err != 0) {
    fs_.Fail(err, "open for reading", dos_path_, temp_path_);
  }
  struct Closer {
    Disk& disk;
    int fd;
    ~Closer() { disk.Close(fd); }
  } closer{disk, fd};
  if (int err = disk.Seek(fd, offset); err != 0) fs_.Fail(err, "read", dos_path_, temp_path_);
  // The writer's own buffer, empty now, takes the blocks: no second one.
  struct Emptied {
    std::string& buffer;
    ~Emptied() { buffer.clear(); }
  } emptied{buffer_};
  buffer_.resize(std::max(buffer_size_, kBufferSize));
  for (;;) {
    std::size_t got = 0;
    if (int err = disk.Read(fd, buffer_.data(), buffer_.size(), &got); err != 0) {
      fs_.Fail(err, "read", dos_path_, temp_path_);
    }
    if (got == 0 || !take({buffer_.data(), got})) return;
  }
}

// The flag covers flushed bytes, the search those still held. Bytes already held when
// WatchForCtrlZ was called count as well, unless they were flushed before it.
bool TextWriter::wrote_ctrl_z() const {
  return wrote_ctrl_z_ || (watch_ctrl_z_ && buffer_.find(kCtrlZ) != std::string::npos);
}

void TextWriter::WriteLine(std::string_view line) {
  // Nearly every line fits the buffer with its line end: one test for both.
  if (fd_ >= 0 && buffer_.size() + line.size() + 2 <= buffer_size_) {
    buffer_.append(line);
    buffer_.append("\r\n", 2);
    return;
  }
  // Reached when the writer is closed, where Write throws, or when the line and its end do not fit
  // together. With 65,530 of 65,536 bytes held, a line of 5 is still appended, and the CR LF then
  // forces the flush and starts the next buffer.
  Write(line);
  Write("\r\n");
}

void TextWriter::Flush() {
  if (fd_ >= 0) FlushBuffer();
}

void TextWriter::StartWriteBack() {
  if (fd_ < 0) return;
  FlushBuffer();
  fs_.disk().StartWriteBack(fd_);
}

void TextWriter::FlushBuffer() {
  // What the writer holds goes out first, as it would after any failure: a
  // stop asked for meanwhile then ends the run with the text written so far.
  if (int err = WriteBuffered(); err != 0) fs_.Fail(err, "write", dos_path_, host_path_);
  CheckInterrupt();
}

int TextWriter::WriteBuffered() noexcept {
  if (buffer_.empty() || fd_ < 0) {
    buffer_.clear();
    return 0;
  }
  const int err = fs_.disk().Write(fd_, buffer_.data(), buffer_.size());
  if (err == 0) {
    bytes_written_ += static_cast<std::int64_t>(buffer_.size());
    if (watch_ctrl_z_ && buffer_.find(kCtrlZ) != std::string::npos) wrote_ctrl_z_ = true;
  }
  // Emptied after a failed write too, so that a later close does not write the same text again.
  buffer_.clear();
  return err;
}

void TextWriter::Close() {
  if (temporary()) {
    Abandon();
    return;
  }
  if (fd_ < 0) return;
  try {
    FlushBuffer();
  } catch (...) {
    fs_.disk().Close(fd_);
    fd_ = -1;
    throw;
  }
  const int err = fs_.disk().Close(fd_);
  fd_ = -1;
  if (err != 0) fs_.Fail(err, "close", dos_path_, host_path_);
}

void TextWriter::Commit() {
  if (mode_ != Mode::kReplace || fd_ < 0) {
    throw Failure(kBadFileMode, "commit of a file not being replaced", dos_path_, host_path_);
  }
  Disk& disk = fs_.disk();
  const auto fail = [&](int err, std::string_view what) {
    Abandon();
    fs_.Fail(err, what, dos_path_, host_path_);
  };
  try {
    FlushBuffer();
  } catch (...) {
    Abandon();
    throw;
  }
  if (const ReplacementResult prepared =
          PrepareReplacement(disk, fd_, host_path_, &committed_, folder_owner_later_);
      prepared.err != 0) {
    fail(prepared.err, prepared.step);
  }
  // The file system finishes the replacement, now or with a later batch; the
  // temporary is no longer this writer's to remove.
  std::string temp = std::move(temp_path_);
  temp_path_.clear();
  fs_.FinishReplacement(fd_, temp, host_path_, dos_path_);
}

void TextWriter::Abandon() noexcept {
  if (!temporary()) {
    CloseQuietly();
    return;
  }
  buffer_.clear();
  if (fd_ >= 0) fs_.disk().Close(fd_);
  fd_ = -1;
  DropTemporary();
}

void TextWriter::CloseQuietly() noexcept {
  if (temporary()) {
    Abandon();
    return;
  }
  if (fd_ < 0) return;
  WriteBuffered();
  fs_.disk().Close(fd_);
  fd_ = -1;
}

}  // namespace trelk
