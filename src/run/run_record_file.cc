#include "run/run_record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>

#include "base/text_rules.h"
#include "fsys/host_file.h"
#include "fsys/raw_file.h"
#include "fsys/temporary_name.h"
#include "run/abort_report.h"

namespace trelk {

namespace {

std::optional<std::string> HostPathOf(const FileSystem& fs, const std::string& dos_path) {
  try {
    return fs.FindHostPath(dos_path);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

}  // namespace

void CompleteRunRecord(RunRecord& summary, const FileSystem& fs, const RunEnding& ending) {
  summary.finished = ending.finished;
  summary.seconds = ending.seconds;
  summary.exit_status = ending.exit_status;
  summary.failure.reset();
  if (ending.aborted) {
    RunRecordFailure failure;
    failure.code = ending.code;
    if (ending.failure != nullptr) {
      failure.message = FailureReason(*ending.failure);
      // Blanks at the end of a record's path are not part of it.
      failure.dos_path = std::string(TrimRight(ending.failure->dos_path()));
      failure.host_path = ending.failure->host_path();
    }
    summary.failure = std::move(failure);
  }

  // The host paths the run opened and wrote by are kept in the entries;
  // only the others (a listing that was not there, the files of the whole
  // run) are looked up, each name once.
  std::unordered_map<std::string, std::optional<std::string>> hosts;
  const auto host_of = [&](const std::string& dos_path) -> const std::optional<std::string>& {
    auto it = hosts.find(dos_path);
    if (it == hosts.end()) it = hosts.emplace(dos_path, HostPathOf(fs, dos_path)).first;
    return it->second;
  };
  summary.totals = summary.store != nullptr ? summary.store->totals() : RunRecordTotals{};
  if (summary.store != nullptr) summary.store->Completed(ending.aborted);
  for (RunRecordConference& conference : summary.conferences) {
    summary.totals.Add(conference.totals);
    for (RunRecordDirectory& directory : conference.directories) {
      if (!directory.listing_opened) directory.listing_host = host_of(directory.listing);
    }
  }

  // Each file as it is at the end: a part deleted after the join is left
  // out. A complete run leaves the files of its directories as it wrote
  // them; after a stop (a replacement given up, say) each is looked at.
  std::size_t kept = 0;
  for (RunRecordOutput& output : summary.outputs) {
    if (output.as_written && !ending.aborted) {
      if (&summary.outputs[kept] != &output) summary.outputs[kept] = std::move(output);
      ++kept;
      continue;
    }
    if (output.host_path.empty()) {
      const std::optional<std::string>& host = host_of(output.dos_path);
      if (!host) continue;
      output.host_path = *host;
    }
    const FileInfo info = fs.Stat(output.host_path);
    if (!info.exists || !info.is_regular) continue;
    output.size = info.size;
    if (&summary.outputs[kept] != &output) summary.outputs[kept] = std::move(output);
    ++kept;
  }
  summary.outputs.resize(kept);
}

namespace {

class ReplacementText final : public RunRecordText {
 public:
  explicit ReplacementText(WholeFileReplacement& file) : file_(file) {}
  void Write(std::string_view piece) override { file_.Write(piece); }

 private:
  WholeFileReplacement& file_;
};

// The text in blocks to a descriptor that is already open.
class DescriptorText final : public RunRecordText {
 public:
  DescriptorText(Disk& disk, int fd, const std::string& what) : disk_(disk), fd_(fd), what_(what) {}
  void Write(std::string_view piece) override {
    buffer_.append(piece);
    if (buffer_.size() >= kBlock) Flush();
  }
  void Flush() {
    if (buffer_.empty()) return;
    if (const int err = disk_.Write(fd_, buffer_.data(), buffer_.size()); err != 0) {
      throw Failure(FailureCodeForErrno(err), "write", "", what_, err);
    }
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  Disk& disk_;
  int fd_;
  std::string what_;
  std::string buffer_;
};

}  // namespace

// A work file: written at its end through a buffer, read anywhere. Made
// beside the summary under a name of its own and unlinked once open twice
// (to write, to read), so that only its descriptors hold it.
class RunRecordSpool::WorkFile {
 public:
  static constexpr std::size_t kBlock = 64 * 1024;

  WorkFile(Disk& disk, const std::string& summary_path) : disk_(disk), summary_path_(summary_path) {
    const std::string path = NameBeside(summary_path, "spool-" + UniqueTemporary().substr(4));
    FileInfo made, opened;
    if (const int err = disk_.Open(path, OpenMode::kWriteExclusive, &write_fd_, &made); err != 0) {
      write_fd_ = -1;
      FailOnHostPath(disk_, err, "create a work file for", summary_path_);
    }
    int err = disk_.Open(path, OpenMode::kRead, &read_fd_, &opened);
    if (err != 0) read_fd_ = -1;
    if (err == 0) err = disk_.StatOpen(write_fd_, &made);
    if (err == 0) err = disk_.StatOpen(read_fd_, &opened);
    // Another file put at the name meanwhile is not read as this one.
    if (err == 0 && (made.device != opened.device || made.inode != opened.inode)) err = EEXIST;
    if (const int removed = disk_.Remove(path); err == 0) err = removed;
    if (err != 0) {
      Close();
      FailOnHostPath(disk_, err, "create a work file for", summary_path_);
    }
    buffer_.reserve(kBlock);
  }
  ~WorkFile() { Close(); }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  void Append(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t take = std::min(bytes.size(), kBlock - buffer_.size());
      buffer_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (buffer_.size() == kBlock) Flush();
    }
  }
  std::uint64_t size() const { return written_ + buffer_.size(); }

  // Up to size bytes from offset; fewer only at the end. What is not
  // written yet comes from the buffer.
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
    std::size_t total = 0;
    if (offset < written_) {
      if (const int err = disk_.Seek(read_fd_, static_cast<std::int64_t>(offset)); err != 0) {
        Fail(err, "read the summary's work file");
      }
      const auto on_disk =
          static_cast<std::size_t>(std::min<std::uint64_t>(size, written_ - offset));
      while (total < on_disk) {
        std::size_t got = 0;
        if (const int err = disk_.Read(read_fd_, buffer + total, on_disk - total, &got); err != 0) {
          Fail(err, "read the summary's work file");
        }
        if (got == 0) Fail(EIO, "read the summary's work file");  // shorter than written
        total += got;
      }
    }
    const std::uint64_t at = offset + total;
    if (total < size && at >= written_ && at - written_ < buffer_.size()) {
      const auto from = static_cast<std::size_t>(at - written_);
      const std::size_t take = std::min(size - total, buffer_.size() - from);
      std::copy_n(buffer_.data() + from, take, buffer + total);
      total += take;
    }
    return total;
  }

 private:
  void Flush() {
    if (buffer_.empty()) return;
    if (const int err = disk_.Write(write_fd_, buffer_.data(), buffer_.size()); err != 0) {
      Fail(err, "write the summary's work file");
    }
    written_ += buffer_.size();
    buffer_.clear();
  }
  [[noreturn]] void Fail(int err, const char* what) const {
    throw Failure(FailureCodeForErrno(err), what, "", summary_path_, err);
  }
  void Close() {
    if (write_fd_ >= 0) disk_.Close(write_fd_);
    if (read_fd_ >= 0) disk_.Close(read_fd_);
    write_fd_ = read_fd_ = -1;
  }

  Disk& disk_;
  std::string summary_path_;
  int write_fd_ = -1;
  int read_fd_ = -1;
  std::string buffer_;
  std::uint64_t written_ = 0;
};

namespace {

// A work file read on from an offset, a block at a time.
class WorkFileReader {
 public:
  // block: the bytes read at a time.
  WorkFileReader(RunRecordSpool::WorkFile& file, std::uint64_t offset,
                 std::size_t block = RunRecordSpool::WorkFile::kBlock)
      : file_(file), offset_(offset), block_size_(block) {}

  // The bytes read and not yet taken; empty only at the end.
  std::string_view Block() {
    if (at_ == block_.size()) {
      block_.resize(block_size_);
      block_.resize(file_.ReadAt(offset_, block_.data(), block_.size()));
      offset_ += block_.size();
      at_ = 0;
    }
    return std::string_view(block_).substr(at_);
  }
  void Skip(std::size_t n) { at_ += n; }
  // The next n bytes; throws at the end of the file.
  void Take(std::size_t n, std::string* into) {
    into->clear();
    while (into->size() < n) {
      const std::string_view block = Block();
      if (block.empty())
        throw Failure(kPathFileAccessError, "read the summary's work file (it ended)");
      const std::size_t take = std::min(block.size(), n - into->size());
      into->append(block.substr(0, take));
      Skip(take);
    }
  }
  std::uint32_t TakeNumber() {
    Take(sizeof(std::uint32_t), &scratch_);
    std::uint32_t n = 0;
    std::memcpy(&n, scratch_.data(), sizeof n);
    return n;
  }

 private:
  RunRecordSpool::WorkFile& file_;
  std::uint64_t offset_;
  std::size_t block_size_;
  std::string block_;
  std::size_t at_ = 0;
  std::string scratch_;
};

std::string NumberBytes(std::uint32_t n) {
  std::string bytes(sizeof n, '\0');
  std::memcpy(bytes.data(), &n, sizeof n);
  return bytes;
}

// An output's entry: the lengths of its DOS and host paths, its size, whether
// it is as written, then the paths.
constexpr std::size_t kOutputHead = 2 * sizeof(std::uint32_t) + sizeof(std::int64_t) + 1;

RunRecordOutput TakeOutput(WorkFileReader& reader) {
  std::string head;
  reader.Take(kOutputHead, &head);
  std::uint32_t lengths[2];
  std::int64_t size = 0;
  std::memcpy(lengths, head.data(), sizeof lengths);
  std::memcpy(&size, head.data() + sizeof lengths, sizeof size);
  RunRecordOutput output;
  output.size = size;
  output.as_written = head[kOutputHead - 1] != 0;
  reader.Take(lengths[0], &output.dos_path);
  reader.Take(lengths[1], &output.host_path);
  return output;
}

void SkipOutput(WorkFileReader& reader) { (void)TakeOutput(reader); }

// A conference's text into its work file; a listing's host path to be
// looked up later as a NUL (which the JSON text never holds), the DOS
// path's length and the path.
class SpoolText final : public RunRecordText {
 public:
  explicit SpoolText(RunRecordSpool::WorkFile& file) : file_(file) {}
  void Write(std::string_view piece) override { file_.Append(piece); }
  void LaterHostOf(const std::string& listing) override {
    file_.Append(std::string_view("\0", 1));
    file_.Append(NumberBytes(static_cast<std::uint32_t>(listing.size())));
    file_.Append(listing);
  }

 private:
  RunRecordSpool::WorkFile& file_;
};

std::uint32_t PathHash(const std::string& path) {
  const std::size_t hash = std::hash<std::string>{}(path);
  return static_cast<std::uint32_t>(hash ^ (static_cast<std::uint64_t>(hash) >> 32));
}

// How many names the spool remembers the host paths of at a time.
constexpr std::size_t kHostsRemembered = 1024;

}  // namespace

RunRecordSpool::RunRecordSpool(Disk& disk, const FileSystem& fs, const std::string& host_path)
    : fs_(fs), host_path_(host_path) {
  conferences_ = std::make_unique<WorkFile>(disk, host_path);
  outputs_ = std::make_unique<WorkFile>(disk, host_path);
}

RunRecordSpool::~RunRecordSpool() = default;

void RunRecordSpool::Broken() const {
  throw Failure(kPathFileAccessError, "the work file of the summary could not be written", "",
                host_path_);
}

void RunRecordSpool::PutConference(const RunRecordConference& conference) {
  if (broken_) Broken();
  try {
    SpoolText text(*conferences_);
    WriteRunRecordConference(conference, conference_count_ == 0, text);
  } catch (...) {
    broken_ = true;
    throw;
  }
  ++conference_count_;
  totals_.Add(conference.totals);
}

RunRecordOutput RunRecordSpool::ReadOutput(std::uint32_t number) {
  // A place's outputs are a few KiB: small blocks.
  WorkFileReader reader(*outputs_, places_[number / kPlaceEvery], 4096);
  for (std::uint32_t skip = number % kPlaceEvery; skip > 0; --skip) SkipOutput(reader);
  return TakeOutput(reader);
}

void RunRecordSpool::PutOutput(const std::string& dos_path, const std::string* host_path,
                               std::int64_t size) {
  if (broken_) Broken();
  try {
    const std::uint32_t hash = PathHash(dos_path);
    const std::optional<Seen> seen = seen_.Find({hash, 0});
    if (seen) {
      std::vector<std::uint32_t> candidates = {seen->number};
      const auto [first, last] = shared_hashes_.equal_range(hash);
      for (auto it = first; it != last; ++it) candidates.push_back(it->second);
      for (const std::uint32_t number : candidates) {
        if (ReadOutput(number).dos_path != dos_path) continue;
        // Written again: it keeps its place.
        if (host_path != nullptr) again_[number] = Again{*host_path, size};
        return;
      }
    }
    if (output_count_ == UINT32_MAX) throw Failure(kOutOfStringSpace, "too many outputs");
    const std::uint32_t number = output_count_;
    if (seen) {
      shared_hashes_.emplace(hash, number);
    } else {
      seen_.Put({hash, number});
    }
    if (number % kPlaceEvery == 0) places_.push_back(outputs_->size());
    const std::string host = host_path != nullptr ? *host_path : std::string();
    std::string head = NumberBytes(static_cast<std::uint32_t>(dos_path.size())) +
                       NumberBytes(static_cast<std::uint32_t>(host.size()));
    const std::int64_t kept_size = host_path != nullptr ? size : 0;
    head.append(reinterpret_cast<const char*>(&kept_size), sizeof kept_size);
    head += host_path != nullptr ? '\1' : '\0';
    outputs_->Append(head);
    outputs_->Append(dos_path);
    outputs_->Append(host);
    ++output_count_;
  } catch (...) {
    broken_ = true;
    throw;
  }
}

std::optional<std::string> RunRecordSpool::HostOf(const std::string& dos_path) {
  if (const auto it = hosts_.find(dos_path); it != hosts_.end()) return it->second;
  if (hosts_.size() >= kHostsRemembered) hosts_.clear();
  return hosts_.emplace(dos_path, HostPathOf(fs_, dos_path)).first->second;
}

bool RunRecordSpool::WriteConferences(RunRecordText& out) {
  if (broken_) Broken();
  WorkFileReader reader(*conferences_, 0);
  std::string listing;
  for (std::string_view block = reader.Block(); !block.empty(); block = reader.Block()) {
    const std::size_t mark = block.find('\0');
    out.Write(block.substr(0, mark));
    if (mark == std::string_view::npos) {
      reader.Skip(block.size());
      continue;
    }
    reader.Skip(mark + 1);
    reader.Take(reader.TakeNumber(), &listing);
    out.Write(RunRecordHostValue(HostOf(listing)));
  }
  return conference_count_ > 0;
}

bool RunRecordSpool::WriteOutputs(RunRecordText& out) {
  if (broken_) Broken();
  WorkFileReader reader(*outputs_, 0);
  bool first = true;
  for (std::uint32_t number = 0; number < output_count_; ++number) {
    RunRecordOutput output = TakeOutput(reader);
    if (const auto again = again_.find(number); again != again_.end()) {
      output.host_path = again->second.host_path;
      output.size = again->second.size;
      output.as_written = true;
    }
    // As CompleteRunRecord completes the outputs it holds.
    if (!output.as_written || stopped_) {
      if (output.host_path.empty()) {
        const std::optional<std::string> host = HostOf(output.dos_path);
        if (!host) continue;
        output.host_path = *host;
      }
      const FileInfo info = fs_.Stat(output.host_path);
      if (!info.exists || !info.is_regular) continue;
      output.size = info.size;
    }
    WriteRunRecordOutput(output, first, out);
    first = false;
  }
  return !first;
}

std::size_t RunRecordSpool::bytes() const {
  std::size_t again = 0;
  for (const auto& [number, entry] : again_) again += sizeof entry + entry.host_path.capacity();
  return seen_.bytes() + places_.capacity() * sizeof(std::uint64_t) +
         shared_hashes_.size() * 2 * sizeof(std::uint64_t) + again;
}

void WriteRunRecordTo(Disk& disk, int fd, const std::string& what, const RunRecord& summary) {
  DescriptorText text(disk, fd, what);
  WriteRunRecordJson(summary, text);
  text.Flush();
}

void WriteRunRecord(Disk& disk, const std::string& host_path, const RunRecord& summary) {
  WholeFileReplacement file(disk, host_path, WholeFileReplacement::AtALink::kReplace);
  ReplacementText text(file);
  WriteRunRecordJson(summary, text);
  file.Commit();
}

void CheckRunRecordPlace(Disk& disk, const std::string& host_path) {
  // Destroyed uncommitted: the temporary goes, the old summary stays.
  WholeFileReplacement trial(disk, host_path, WholeFileReplacement::AtALink::kReplace);
}

}  // namespace trelk
