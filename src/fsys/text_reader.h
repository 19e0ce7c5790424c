// Reading the board's text files line by line (ReadTextLine / AtTextEnd).
//
// The text ends at the physical end of the file or at its first Ctrl-Z
// (byte 26), whichever comes first. A line is the bytes up to the next CR;
// an LF right after the CR is consumed with it. An LF not after a CR stays in
// the line, and so does a CR right after such an LF (the line goes on to the
// next CR). NUL bytes are dropped wherever they stand, as if the file did not
// hold them; a last line needs no CR. Lines of up to
// 32,766 characters are read whole; a longer one fails with code 5, and a read
// when AtTextEnd is true fails with code 62.
//
// The file is read in large blocks: never a system call per line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fsys/file_system.h"
#include "fsys/line_run.h"

namespace trelk {

class TextReader {
 public:
  static constexpr std::size_t kMaxLine = 32766;

  static constexpr std::size_t kBlockSize = 64 * 1024;
  // For the bulk streams (listings): a big file is read in blocks of up to
  // this size, which lets the file system hand over large folios; a file
  // smaller than a block gets the smallest doubling of kBlockSize that holds
  // it, so small files keep memory low.
  static constexpr std::size_t kBulkBlockSize = 1024 * 1024;

  // Opens dos_path for reading; a missing file fails with code 53 (76 when a
  // directory of the path is missing). Opening a directory fails with code 75.
  TextReader(const FileSystem& fs, std::string_view dos_path, std::size_t block_size = kBlockSize);
  // The file opened for reading, or nullptr where FileExists finds none (a
  // name that cannot be resolved, a missing file, a directory, no access).
  // An unmapped drive still throws (68).
  // OpenExisting of a file whose host path was looked up already.
  static std::unique_ptr<TextReader> OpenExistingAt(const FileSystem& fs, std::string_view dos_path,
                                                    std::string host_path,
                                                    std::size_t block_size = kBlockSize);
  // OpenExistingAt without first putting in place a replacement of host_path
  // that fs holds back: the file the name leads to on the disk now. Touches
  // nothing of fs but its disk, so it may be called on another thread where
  // the disk allows that (PosixDisk does), as may the reader's reads.
  static std::unique_ptr<TextReader> OpenAsItStands(const FileSystem& fs, std::string_view dos_path,
                                                    std::string host_path,
                                                    std::size_t block_size = kBlockSize);
  static std::unique_ptr<TextReader> OpenExisting(const FileSystem& fs, std::string_view dos_path,
                                                  std::size_t block_size = kBlockSize);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  bool AtTextEnd();
  // Reads the next line into line (replacing its content), without the line end.
  void ReadTextLine(std::string& line);
  std::string ReadTextLine();
  // Takes up to max_lines (at most LineRun::kMaxLines) lines into run at
  // once, as many as follow in the block that are plain: ended by CR LF,
  // holding no LF (nor NUL or Ctrl-Z), no longer than kMaxLine. It stops
  // before the first line that is not (ReadTextLine takes that one) and
  // leaves the reader as ReadTextLine of each line taken would. When the
  // run takes the block's last byte and the block was read short, it reads
  // on into the rest of the block, so that the bytes of the run stay valid
  // and the file's end is seen. Takes no line and sets ends_text at the end
  // of the text.
  void ReadLineRun(LineRun& run, std::size_t max_lines);

  // The file's size in bytes (the physical size, Ctrl-Z or not).
  std::int64_t FileSize() const { return file_size_; }
  // The bytes of its block.
  std::size_t block_size() const { return block_size_; }
  // What the file opened is (its identity, owner and permission bits).
  const FileInfo& opened() const { return opened_; }
  const std::string& dos_path() const { return dos_path_; }
  const std::string& host_path() const { return host_path_; }
  // Whether the block holds the whole file, read from its start to its
  // physical end: a Rewind then reads nothing again, and the text can be
  // read again after Close.
  bool HoldsWholeFile() const { return from_start_ && eof_; }
  // The bytes the block holds (all of the file's, NULs and Ctrl-Z included,
  // when HoldsWholeFile).
  std::int64_t BytesHeld() const { return static_cast<std::int64_t>(end_); }
  // Back to the start of the file, as if just opened (from the block when it
  // holds the whole file).
  void Rewind();
  // Gives the file back; a block that holds the whole file stays readable.
  void Close();

 private:
  // Takes over fd, open on host_path.
  TextReader(const FileSystem& fs, std::string_view dos_path, std::string host_path, int fd,
             const FileInfo& opened, std::size_t block_size);
  // The block for a file of file_size bytes: kBlockSize doubled while it is
  // below block_size and no larger than the file.
  static std::size_t BlockFor(std::int64_t file_size, std::size_t block_size);

  bool Fill();  // refills the block buffer; false at the physical end
  // Reads on into the block's unused end, keeping what it holds; false at
  // the physical end.
  bool FillTail();
  // Leaves begin_ at the next byte of the text (NULs skipped, the LF of a
  // CR LF consumed); false at the end of the text.
  bool Available();

  const FileSystem& fs_;
  std::string dos_path_;
  std::string host_path_;
  int fd_ = -1;
  std::int64_t file_size_ = 0;
  FileInfo opened_;
  // The first NUL or Ctrl-Z at or after begin_ in the block (end_ when there
  // is none); found once per block and after each such byte, so that a line
  // is taken by one search for its CR.
  std::size_t NextStop(std::size_t from) const;

  std::size_t block_size_ = kBlockSize;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t stop_ = 0;
  // NextStop(0) of the block, kept for a Rewind to the block's start.
  std::size_t start_stop_ = 0;
  bool eof_ = false;        // physical end reached
  bool from_start_ = true;  // the block begins at the file's first byte
  bool ctrl_z_ = false;     // a Ctrl-Z was met: the text ends there
  bool skip_lf_ = false;    // the last line ended with CR: an LF next belongs to it
};

}  // namespace trelk
