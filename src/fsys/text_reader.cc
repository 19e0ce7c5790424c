#include "fsys/text_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "fsys/dos_text.h"
#include "fsys/failure.h"
#include "fsys/interrupt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trelk {

namespace {

// The first CR or LF in [p, end), or end: one look over a plain line finds
// its end and shows it holds no LF.
const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (found != 0) return p + __builtin_ctz(static_cast<unsigned>(found));
    p += 16;
  }
#endif
  while (p < end && *p != '\r' && *p != '\n') ++p;
  return p;
}

}  // namespace

// Doubles from kBlockSize until the block exceeds the file or reaches block_size, so a small file
// does not cost a large buffer. The result is never below kBlockSize, even when block_size is.
std::size_t TextReader::BlockFor(std::int64_t file_size, std::size_t block_size) {
  std::size_t block = kBlockSize;
  while (block < block_size && static_cast<std::int64_t>(block) <= file_size) block *= 2;
  return std::min(block, std::max(block_size, kBlockSize));
}

TextReader::TextReader(const FileSystem& fs, std::string_view dos_path, std::size_t block_size)
    : fs_(fs), dos_path_(dos_path), host_path_(fs.HostPath(dos_path)) {
  if (int err = fs_.disk().Open(host_path_, OpenMode::kRead, &fd_, &opened_); err != 0) {
    fd_ = -1;
    fs_.Fail(err, "open for reading", dos_path_, host_path_);
  }
  file_size_ = opened_.size;
  block_size_ = BlockFor(file_size_, block_size);
  buffer_ = std::make_unique_for_overwrite<char[]>(block_size_);  // read into, never zeroed
}

TextReader::TextReader(const FileSystem& fs, std::string_view dos_path, std::string host_path,
                       int fd, const FileInfo& opened, std::size_t block_size)
    : fs_(fs),
      dos_path_(dos_path),
      host_path_(std::move(host_path)),
      fd_(fd),
      file_size_(opened.size),
      opened_(opened),
      block_size_(BlockFor(opened.size, block_size)),
      buffer_(std::make_unique_for_overwrite<char[]>(block_size_)) {}

std::unique_ptr<TextReader> TextReader::OpenExisting(const FileSystem& fs,
                                                     std::string_view dos_path,
                                                     std::size_t block_size) {
  bool missing = false;
  std::optional<std::string> host = fs.FindHostPath(dos_path, &missing);
  if (!host || missing) return nullptr;
  return OpenExistingAt(fs, dos_path, std::move(*host), block_size);
}

std::unique_ptr<TextReader> TextReader::OpenExistingAt(const FileSystem& fs,
                                                       std::string_view dos_path,
                                                       std::string host_path,
                                                       std::size_t block_size) {
  fs.Settle(host_path);
  return OpenAsItStands(fs, dos_path, std::move(host_path), block_size);
}

std::unique_ptr<TextReader> TextReader::OpenAsItStands(const FileSystem& fs,
                                                       std::string_view dos_path,
                                                       std::string host_path,
                                                       std::size_t block_size) {
  int fd = -1;
  FileInfo info;
  if (fs.disk().Open(host_path, OpenMode::kRead, &fd, &info) != 0) return nullptr;
  return std::unique_ptr<TextReader>(
      new TextReader(fs, dos_path, std::move(host_path), fd, info, block_size));
}

TextReader::~TextReader() { Close(); }

void TextReader::Rewind() {
  // A block that began at the file's first byte and has room left holds the
  // whole file once a read behind it finds nothing more (a text that ended
  // at a Ctrl-Z was read no further).
  while (from_start_ && !eof_ && fd_ >= 0 && end_ > 0 && end_ < block_size_ &&
         file_size_ < static_cast<std::int64_t>(block_size_) && FillTail()) {
  }
  if (HoldsWholeFile()) {
    begin_ = 0;
    stop_ = start_stop_;
    ctrl_z_ = skip_lf_ = false;
    return;
  }
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "rewind a closed file", dos_path_, host_path_);
  if (int err = fs_.disk().Seek(fd_, 0); err != 0) fs_.Fail(err, "read", dos_path_, host_path_);
  begin_ = end_ = stop_ = 0;
  eof_ = ctrl_z_ = skip_lf_ = false;
  from_start_ = true;
}

void TextReader::Close() {
  if (fd_ >= 0) fs_.disk().Close(fd_);
  fd_ = -1;
  if (!HoldsWholeFile()) {
    // Part of the file only: nothing more is read, and the block is given
    // back.
    buffer_.reset();
    begin_ = end_ = stop_ = 0;
    eof_ = true;
    from_start_ = false;
  }
}

bool TextReader::Fill() {
  CheckInterrupt();
  std::size_t got = 0;
  if (int err = fs_.disk().Read(fd_, buffer_.get(), block_size_, &got); err != 0) {
    fs_.Fail(err, "read", dos_path_, host_path_);
  }
  if (got == 0) {
    // The block keeps what it holds: all of the file, when it began there.
    eof_ = true;
    begin_ = end_;
    return false;
  }
  if (end_ > 0) from_start_ = false;
  begin_ = 0;
  end_ = got;
  stop_ = NextStop(0);
  start_stop_ = stop_;
  return true;
}

bool TextReader::FillTail() {
  CheckInterrupt();
  std::size_t got = 0;
  if (int err = fs_.disk().Read(fd_, buffer_.get() + end_, block_size_ - end_, &got); err != 0) {
    fs_.Fail(err, "read", dos_path_, host_path_);
  }
  if (got == 0) {
    eof_ = true;
    return false;
  }
  // No stop in the block so far: the first one from its start is the first
  // one read now.
  const bool none_before = start_stop_ == end_;
  end_ += got;
  stop_ = NextStop(begin_);
  if (none_before) start_stop_ = stop_;
  return true;
}

std::size_t TextReader::NextStop(std::size_t from) const {
  const char* data = buffer_.get();
  const std::size_t size = end_ - from;
  const void* nul = std::memchr(data + from, '\0', size);
  const std::size_t nul_at =
      nul == nullptr ? end_ : static_cast<std::size_t>(static_cast<const char*>(nul) - data);
  // Searching only the bytes before the NUL yields whichever of the two comes first, or end_ when
  // there is neither.
  const void* mark = std::memchr(data + from, kCtrlZ, nul_at - from);
  return mark == nullptr ? nul_at : static_cast<std::size_t>(static_cast<const char*>(mark) - data);
}

bool TextReader::Available() {
  for (;;) {
    if (ctrl_z_) return false;
    if (begin_ == end_) {
      if (eof_ || fd_ < 0 || !Fill()) return false;
      continue;
    }
    const char c = buffer_[begin_];
    if (c == '\0') {
      ++begin_;
      continue;
    }
    if (c == kCtrlZ) {
      ctrl_z_ = true;
      return false;
    }
    if (skip_lf_) {
      skip_lf_ = false;
      if (c == '\n') {
        ++begin_;
        continue;
      }
    }
    return true;
  }
}

bool TextReader::AtTextEnd() { return !Available(); }

void TextReader::ReadTextLine(std::string& line) {
  line.clear();
  if (!Available()) throw Failure(kInputPastEnd, "read past the end", dos_path_, host_path_);
  const auto take = [&](std::size_t from, std::size_t to) {
    // Checked before appending, so line never grows past kMaxLine.
    if (line.size() + (to - from) > kMaxLine) {
      throw Failure(kIllegalFunctionCall, "line longer than 32766 characters", dos_path_,
                    host_path_);
    }
    line.append(buffer_.get() + from, to - from);
  };
  while (Available()) {
    const char* data = buffer_.get();
    // stop_ falls behind once Available() has stepped over a NUL there; otherwise it still holds
    // and no second scan is needed.
    if (stop_ < begin_) stop_ = NextStop(begin_);
    // The bytes up to stop_ hold no NUL and no Ctrl-Z (Available() deals
    // with those): only a CR can end the line there.
    const std::size_t from = begin_;
    // The byte back places before data[k] in the text: in this run of the
    // block, else in the line taken so far (the text since the last line
    // end, without its NULs); 0 before the line's start, where no CR stands
    // right before an LF (a line-ending CR consumes the LF after it).
    const auto before = [&](std::size_t k, std::size_t back) -> char {
      if (k - from >= back) return data[k - back];
      const std::size_t in_line = back - (k - from);
      return line.size() >= in_line ? line[line.size() - in_line] : '\0';
    };
    std::size_t k = from;
    for (;;) {
      const void* cr = std::memchr(data + k, '\r', stop_ - k);
      if (cr == nullptr) {
        k = stop_;
        break;
      }
      // In "a\n\rb" the CR follows a lone LF and is kept as text. In "x\n\r\n\r" the first CR is
      // kept likewise, but the second follows CR LF and ends the line, which is "x\n\r\n".
      k = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
      // A CR right after an LF that follows no CR stays in the line.
      if (before(k, 1) != '\n' || before(k, 2) == '\r') {
        take(from, k);
        begin_ = k + 1;
        skip_lf_ = true;
        return;
      }
      ++k;
    }
    take(from, k);
    // No line end in this run: the loop goes on past a NUL or into the next block, and at the end
    // of the text the line stands without a CR.
    begin_ = k;
  }
}

void TextReader::ReadLineRun(LineRun& run, std::size_t max_lines) {
  run.count = 0;
  run.ends_text = false;
  run.data = nullptr;
  max_lines = std::min(max_lines, LineRun::kMaxLines);
  if (!Available()) {
    run.ends_text = true;
    return;
  }
  const char* data = buffer_.get();
  const std::size_t base = begin_;
  run.data = data + base;
  if (stop_ < begin_) stop_ = NextStop(begin_);
  std::size_t pos = begin_;
  for (;;) {
    while (run.count < max_lines) {
      const char* found = FindLineBreak(data + pos, data + stop_);
      // The line must end at a CR (a lone LF changes where the reader ends
      // lines) whose LF is in sight.
      if (found == data + stop_ || *found != '\r') break;
      const auto k = static_cast<std::size_t>(found - data);
      if (k + 1 >= stop_ || data[k + 1] != '\n' || k - pos > kMaxLine) break;
      run.ends[run.count++] = static_cast<std::uint32_t>(k - base);
      pos = k + 2;
    }
    begin_ = pos;
    if (run.count == max_lines || pos != end_ || eof_ || end_ == block_size_) break;
    // Every byte of a short block taken: what follows, if anything, goes
    // behind it in the same block.
    if (!FillTail()) break;
  }
  if (begin_ == end_) {
    run.ends_text = eof_;
  } else {
    run.ends_text = data[begin_] == kCtrlZ;
  }
}

std::string TextReader::ReadTextLine() {
  std::string line;
  ReadTextLine(line);
  return line;
}

}  // namespace trelk
