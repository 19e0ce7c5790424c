// Files of fixed-size records, read by 1-based record number. A record that
// lies wholly or partly beyond the end of the file reads as zero bytes where
// the file has none. The system only reads these files, and takes their
// length once, when it opens them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fsys/file_system.h"

namespace trelk {

class RecordFile {
 public:
  // Opens dos_path for reading. With create_if_missing a missing file is
  // created empty first (the board's record files); otherwise a missing file
  // fails with code 53.
  RecordFile(const FileSystem& fs, std::string_view dos_path, std::size_t record_size,
             bool create_if_missing);
  // The same, for a file whose host path was looked up already.
  RecordFile(const FileSystem& fs, std::string_view dos_path, std::string host_path,
             std::size_t record_size, bool create_if_missing);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Record n (n >= 1; n < 1 fails with code 63), record_size bytes long.
  std::string Read(std::int64_t n);
  std::int64_t FileLength() const { return length_; }  // bytes
  std::int64_t WholeRecords() const;
  void Close() noexcept;

 private:
  const FileSystem& fs_;
  std::string dos_path_;
  std::string host_path_;
  std::size_t record_size_;
  int fd_ = -1;
  std::int64_t length_ = 0;
  // Records are read through one block of whole records, so that reading a
  // file's records in order costs a system call per block, not per record.
  std::string block_;
  std::int64_t block_first_ = 0;  // number of the first record in block_
  std::int64_t block_records_ = 0;
};

}  // namespace trelk
