/*
 * Reads fixed-size records by number, counted from 1, out of a file whose length is taken once at
 * opening. A read is served from a block of consecutive records held in memory, and a record
 * outside it makes the block be refilled starting at that record. Bytes past the end of the file
 * read as NULs, so a record always comes back at full size.
 */
#include "fsys/record_file.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "fsys/failure.h"
#include "fsys/interrupt.h"

namespace trelk {

namespace {
constexpr std::size_t kBlockBytes = 64 * 1024;
}  // namespace

RecordFile::RecordFile(const FileSystem& fs, std::string_view dos_path, std::size_t record_size,
                       bool create_if_missing)
    : RecordFile(fs, dos_path, fs.HostPath(dos_path), record_size, create_if_missing) {}

RecordFile::RecordFile(const FileSystem& fs, std::string_view dos_path, std::string host_path,
                       std::size_t record_size, bool create_if_missing)
    : fs_(fs), dos_path_(dos_path), host_path_(std::move(host_path)), record_size_(record_size) {
  fs_.Settle(host_path_);
  if (record_size_ == 0) {
    throw Failure(kIllegalFunctionCall, "record size of 0 for", dos_path_, host_path_);
  }
  Disk& disk = fs_.disk();
  if (create_if_missing) {
    FileInfo info;
    if (int err = disk.Stat(host_path_, &info); err != 0) {
      fs_.Fail(err, "open", dos_path_, host_path_);
    }
    if (!info.exists) {
      int fd = -1;
      if (int err = disk.Open(host_path_, OpenMode::kReadWrite, &fd); err != 0) {
        fs_.Fail(err, "create", dos_path_, host_path_);
      }
      if (int err = disk.Close(fd); err != 0) fs_.Fail(err, "create", dos_path_, host_path_);
    }
  }
  if (int err = disk.Open(host_path_, OpenMode::kRead, &fd_); err != 0) {
    fd_ = -1;
    fs_.Fail(err, "open for reading", dos_path_, host_path_);
  }
  if (int err = disk.FileSize(fd_, &length_); err != 0) {
    // The destructor does not run for an object whose constructor throws, so the descriptor is
    // closed here.
    Close();
    fs_.Fail(err, "open for reading", dos_path_, host_path_);
  }
}

RecordFile::~RecordFile() { Close(); }

// May be called repeatedly: the destructor calls it again after an explicit close. The length is
// kept, so WholeRecords still answers afterwards.
void RecordFile::Close() noexcept {
  if (fd_ >= 0) fs_.disk().Close(fd_);
  fd_ = -1;
  block_.clear();
  block_records_ = 0;
}

// A partial record at the end is not counted: 1000 bytes in records of 128 give 7, though Read(8)
// still returns the last 104 bytes.
std::int64_t RecordFile::WholeRecords() const {
  return length_ / static_cast<std::int64_t>(record_size_);
}

std::string RecordFile::Read(std::int64_t n) {
  const auto size = static_cast<std::int64_t>(record_size_);
  // Dividing the limit keeps (n - 1) * size below from overflowing; n < 1 is tested first, so n -
  // 1 cannot overflow either.
  if (n < 1 || n - 1 > std::numeric_limits<std::int64_t>::max() / size) {
    throw Failure(kBadRecordNumber, "record " + std::to_string(n) + " of", dos_path_, host_path_);
  }
  if (fd_ < 0) throw Failure(kBadFileNameOrNumber, "read a closed file", dos_path_, host_path_);
  // A run over a long file of records that need no writing (blank ones, say)
  // still stops within moments of a signal.
  CheckInterrupt();
  std::string record(record_size_, '\0');
  const std::int64_t offset = (n - 1) * size;
  if (offset >= length_) return record;

  if (n < block_first_ || n >= block_first_ + block_records_) {
    // Records of 128 bytes come 512 to a block; one larger than the block size is still read
    // whole, alone.
    const std::int64_t per_block =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(kBlockBytes) / size);
    const std::int64_t wanted = std::min(per_block * size, length_ - offset);
    Disk& disk = fs_.disk();
    block_.resize(static_cast<std::size_t>(wanted));
    // Emptied before the seek and read, so that a failure in either leaves no stale records to be
    // served later.
    block_records_ = 0;
    if (int err = disk.Seek(fd_, offset); err != 0) fs_.Fail(err, "read", dos_path_, host_path_);
    std::size_t have = 0;
    while (have < block_.size()) {
      std::size_t got = 0;
      if (int err = disk.Read(fd_, block_.data() + have, block_.size() - have, &got); err != 0) {
        fs_.Fail(err, "read", dos_path_, host_path_);
      }
      if (got == 0) break;  // the file shrank since it was opened
      have += got;
    }
    block_.resize(have);
    block_first_ = n;
    // Rounded up so that a partial last record counts: 1000 bytes of 128 give 8.
    block_records_ = (static_cast<std::int64_t>(have) + size - 1) / size;
    if (block_records_ == 0) return record;
  }
  const auto from = static_cast<std::size_t>((n - block_first_) * size);
  // For that eighth record, from is 896 and count 104; the last 24 bytes stay NUL.
  const std::size_t count = std::min(record_size_, block_.size() - from);
  record.replace(0, count, block_, from, count);
  return record;
}

}  // namespace trelk
