/*
 * Turns names into host paths through FileSystem::FindHostPath, works on those paths through its
 * Disk, and reduces errno values to small results. The copying entry points are layered:
 * DeleteThenLinkOrCopy goes through DeleteThenLinkOrCopyHeld to LinkOrCopyTo, straight or by way
 * of LinkOrCopyFile, and these fall back on CopyFile where no link can be made. No state is kept
 * between calls, and descriptors opened here are closed again before the call ends. The file
 * probes open and close the file, so they report what an open met.
 */
#include "fsys/helpers.h"

#include <array>
#include <cerrno>
#include <ctime>
#include <optional>
#include <string>

#include "fsys/dos_text.h"
#include "fsys/failure.h"

namespace trelk {

namespace {

constexpr std::size_t kCopyBlock = 4096;
constexpr std::size_t kMaxDeleteName = 64;

// Maps the errno of a failed open of the source. ENOENT does not say which part of the path is
// missing, so the parent directory is asked: where it is there, only the file is missing.
CopyStatus DosOpenError(const FileSystem& fs, int err, const std::string& host_path) {
  switch (err) {
    case ENOENT:
      return fs.ParentIsDirectory(host_path) ? CopyStatus::kSourceNotFound
                                             : CopyStatus::kSourcePathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return CopyStatus::kSourcePathNotFound;
    case EMFILE:
    case ENFILE:
      return CopyStatus::kNoHandleLeft;
    // Whatever is not listed above lands here, EACCES and EISDIR among them.
    default:
      return CopyStatus::kSourceAccessDenied;
  }
}

// The last-write time of a file that can be opened for reading, in local time.
std::optional<struct tm> LastWrite(const FileSystem& fs, std::string_view name) {
  // No missing flag is needed: a path that is not there fails at the open below.
  const std::optional<std::string> host = fs.FindHostPath(name);
  if (!host) return std::nullopt;
  Disk& disk = fs.disk();
  int fd = -1;
  FileInfo info;
  if (disk.Open(*host, OpenMode::kRead, &fd, &info) != 0) return std::nullopt;
  disk.Close(fd);
  const auto seconds = static_cast<std::time_t>(info.mtime_seconds);
  struct tm local {};
  if (::localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return local;
}

// The host path DeleteFile works on: nothing for a name it leaves alone.
// found (when given) is what FindHostPath(name) gave just before.
std::optional<std::string> DeletionTarget(const FileSystem& fs, std::string_view name,
                                          bool* missing, const FoundPath* found = nullptr) {
  *missing = false;
  // Trimmed before the length test: 60 characters and 10 blanks count as 60 and pass, 65
  // characters without blanks do not. With found, the trimmed name serves this test alone.
  name = TrimRight(name);
  if (name.empty() || name.size() > kMaxDeleteName) return std::nullopt;
  if (found != nullptr) {
    *missing = found->missing;
    return found->host_path;
  }
  return fs.FindHostPath(name, missing);
}

}  // namespace

void DeleteFile(const FileSystem& fs, std::string_view name) {
  bool missing = false;
  const std::optional<std::string> host = DeletionTarget(fs, name, &missing);
  if (host && !missing) fs.disk().Remove(*host);
}

CopyStatus CopyFile(const FileSystem& fs, std::string_view source, std::string_view destination) {
  Disk& disk = fs.disk();
  const std::optional<std::string> from = fs.FindHostPath(source);
  if (!from) return CopyStatus::kSourceNotFound;
  int in = -1;
  FileInfo info;
  // The source is opened before the destination is looked up, so a source that cannot be read
  // leaves the destination untouched.
  if (int err = disk.Open(*from, OpenMode::kRead, &in, &info); err != 0) {
    return DosOpenError(fs, err, *from);
  }

  std::optional<std::string> to;
  bool to_missing = false;
  // This lookup can throw while in is open, and a plain descriptor has no owner to close it.
  try {
    to = fs.FindHostPath(destination, &to_missing);
  } catch (...) {
    disk.Close(in);
    throw;
  }
  // Creating the destination empties it: copying a file onto itself would
  // lose it.
  FileInfo existing;
  // Device and inode are compared, not paths, so a second name made by an earlier link is
  // recognised as the source too.
  const bool same_file = to && !to_missing && disk.Stat(*to, &existing) == 0 && existing.exists &&
                         existing.device == info.device && existing.inode == info.inode;
  int out = -1;
  if (!to || same_file || disk.Open(*to, OpenMode::kWriteTruncate, &out) != 0) {
    disk.Close(in);
    return CopyStatus::kNotWritten;
  }
  // Undoes a copy once the destination is open: its former content is gone by then, so the remains
  // are removed. It closes both descriptors and must run while both are still open; the failed
  // close further down therefore does its own removal.
  const auto give_up = [&] {
    disk.Close(in);
    disk.Close(out);
    disk.Remove(*to);
    return CopyStatus::kNotWritten;
  };
  // The copy is reached by whoever reached the source, and by no one else:
  // it takes the source's permission bits (and owner) before it holds a byte.
  if (disk.Adopt(out, info) != 0) return give_up();

  std::array<char, kCopyBlock> buffer;
  for (;;) {
    std::size_t got = 0;
    if (disk.Read(in, buffer.data(), buffer.size(), &got) != 0) return give_up();
    // Zero bytes mean the end of the source. With full reads, 10,000 bytes arrive as 4096, 4096,
    // 1808 and 0; an empty source ends at once and still counts as copied.
    if (got == 0) break;
    if (disk.Write(out, buffer.data(), got) != 0) return give_up();
  }
  disk.Close(in);
  // A write error may show only at the close, so its result decides too. The date follows, since a
  // write after it would change it again.
  if (disk.Close(out) != 0) {
    disk.Remove(*to);
    return CopyStatus::kNotWritten;
  }
  // The copy is whole; a date that cannot be set does not undo it.
  disk.SetModificationTime(*to, info.mtime_seconds);
  return CopyStatus::kCopied;
}

namespace {

// LinkOrCopyFile, with the destination's host path looked up already.
CopyStatus LinkOrCopyTo(const FileSystem& fs, std::string_view source, std::string_view destination,
                        const std::optional<std::string>& to, bool* linked) {
  if (linked != nullptr) *linked = false;
  Disk& disk = fs.disk();
  const std::optional<std::string> from = fs.FindHostPath(source);
  if (from && to) {
    // The same test of the source as the copy's, so that the results agree.
    int in = -1;
    if (int err = disk.Open(*from, OpenMode::kRead, &in); err != 0) {
      return DosOpenError(fs, err, *from);
    }
    // A failed link is not reported: CopyFile takes over, looks both names up again and gives the
    // result.
    const int err = disk.Link(*from, *to);
    disk.Close(in);
    if (err == 0) {
      if (linked != nullptr) *linked = true;
      return CopyStatus::kCopied;
    }
  }
  return CopyFile(fs, source, destination);
}

}  // namespace

CopyStatus LinkOrCopyFile(const FileSystem& fs, std::string_view source,
                          std::string_view destination, bool* linked) {
  // The destination is looked up before the source here, so a destination drive without a mapping
  // throws even when the source is missing.
  return LinkOrCopyTo(fs, source, destination, fs.FindHostPath(destination), linked);
}

CopyStatus DeleteThenLinkOrCopy(const FileSystem& fs, std::string_view source,
                                std::string_view destination, bool* linked) {
  return DeleteThenLinkOrCopyHeld(fs, source, nullptr, destination, linked);
}

CopyStatus DeleteThenLinkOrCopyHeld(const FileSystem& fs, std::string_view source,
                                    const HeldSource* held, std::string_view destination,
                                    bool* linked, std::string* destination_host,
                                    const FoundPath* found) {
  // Filled only when the held file itself is linked. LinkOrCopyTo can set *linked while this stays
  // empty, so a caller cannot take one for the other.
  if (destination_host != nullptr) destination_host->clear();
  bool missing = false;
  const std::optional<std::string> to = DeletionTarget(fs, destination, &missing, found);
  if (to && missing) {
    FileInfo now;
    // Settle comes before Stat, which has to see the path as it stands afterwards. Device and
    // inode guard against another file now standing at the held path, which would otherwise be
    // linked in its place. When a condition fails, the ordinary route below opens the source
    // itself.
    if (held != nullptr && !fs.Settle(held->host_path) &&
        fs.disk().Stat(held->host_path, &now) == 0 && now.exists && now.is_regular &&
        now.device == held->file.device && now.inode == held->file.inode) {
      // The held descriptor proved the file readable: no open of its own.
      if (linked != nullptr) *linked = false;
      // Straight to CopyFile, since LinkOrCopyTo would first try a link again.
      if (fs.disk().Link(held->host_path, *to) != 0) return CopyFile(fs, source, destination);
      if (linked != nullptr) *linked = true;
      if (destination_host != nullptr) *destination_host = *to;
      return CopyStatus::kCopied;
    }
    return LinkOrCopyTo(fs, source, destination, to, linked);
  }
  // Also reached when DeletionTarget gives nothing: then nothing is removed, but the copy is still
  // tried. The destination is looked up anew, as the removal has outdated the first answer.
  if (to) fs.disk().Remove(*to);
  return LinkOrCopyFile(fs, source, destination, linked);
}

bool SameFile(const FileSystem& fs, std::string_view a, std::string_view b) {
  const std::optional<std::string> first = fs.FindHostPath(a);
  const std::optional<std::string> second = fs.FindHostPath(b);
  FileInfo one;
  FileInfo two;
  return first && second && fs.disk().Stat(*first, &one) == 0 && one.exists &&
         fs.disk().Stat(*second, &two) == 0 && two.exists && one.device == two.device &&
         one.inode == two.inode;
}

Presence FileExists(const FileSystem& fs, std::string_view name) {
  FileInfo info;
  return FileExists(fs, name, &info);
}

Presence FileExists(const FileSystem& fs, std::string_view name, FileInfo* info) {
  bool missing = false;
  const std::optional<std::string> host = fs.FindHostPath(name, &missing);
  if (!host || missing) return Presence::kMissing;
  int fd = -1;
  if (fs.disk().Open(*host, OpenMode::kRead, &fd, info) != 0) return Presence::kMissing;
  fs.disk().Close(fd);
  return Presence::kPresent;
}

Presence FileExistsAt(const FileSystem& fs, const std::string& host_path, FileInfo* info) {
  // No FindHostPath runs here, so the path is settled explicitly before the open.
  fs.Settle(host_path);
  int fd = -1;
  if (fs.disk().Open(host_path, OpenMode::kRead, &fd, info) != 0) return Presence::kMissing;
  fs.disk().Close(fd);
  return Presence::kPresent;
}

int OpenForReadingError(const FileSystem& fs, std::string_view name, FileInfo* info,
                        std::string* host_path) {
  bool missing = false;
  const std::optional<std::string> host = fs.FindHostPath(name, &missing);
  // Set before the test for missing, so a caller can get ENOENT together with the path that was
  // looked for.
  host_path->assign(host ? *host : std::string());
  if (!host || missing) return ENOENT;
  int fd = -1;
  if (const int err = fs.disk().Open(*host, OpenMode::kRead, &fd, info); err != 0) return err;
  fs.disk().Close(fd);
  return 0;
}

FileClock FileTime(const FileSystem& fs, std::string_view name) {
  FileClock clock;
  if (const std::optional<struct tm> local = LastWrite(fs, name)) {
    clock.hours = local->tm_hour;
    clock.minutes = local->tm_min;
    // DOS keeps seconds / 2; a leap second counts as the minute's last.
    clock.seconds = (local->tm_sec / 2) * 2;
    // A tm_sec of 60 stays 60 after the halving and is brought down to 58; 59 becomes 58 by the
    // division alone.
    if (clock.seconds > 58) clock.seconds = 58;
  }
  return clock;
}

FileCalendar FileDate(const FileSystem& fs, std::string_view name) {
  FileCalendar calendar;
  if (const std::optional<struct tm> local = LastWrite(fs, name)) {
    // tm_mon counts from 0 and tm_year from 1900: 0 and 124 become month 1 and year 2024.
    calendar.month = local->tm_mon + 1;
    calendar.day = local->tm_mday;
    calendar.year = local->tm_year + 1900;
  }
  return calendar;
}

DirectoryMade MakeDirectory(const FileSystem& fs, std::string_view name) {
  const std::optional<std::string> host = fs.FindHostPath(name);
  if (!host) return DirectoryMade::kNotMade;
  return MakeDirectoryAt(fs, *host);
}

DirectoryMade MakeDirectoryAt(const FileSystem& fs, const std::string& host_path) {
  return fs.disk().MakeDirectory(host_path) == 0 ? DirectoryMade::kMade : DirectoryMade::kNotMade;
}

bool IsSymbolicLink(const FileSystem& fs, std::string_view name, std::string* host_path) {
  bool missing = false;
  const std::optional<std::string> host = fs.FindHostPath(name, &missing);
  if (!host || missing) return false;
  // Set before the entry is examined, so it is filled for an existing name even when the answer is
  // false.
  if (host_path != nullptr) *host_path = *host;
  FileInfo entry;
  return fs.disk().StatEntry(*host, &entry) == 0 && entry.is_symlink;
}

bool IsSpecialFile(const FileSystem& fs, std::string_view name, std::string* host_path) {
  bool missing = false;
  const std::optional<std::string> host = fs.FindHostPath(name, &missing);
  if (!host || missing) return false;
  if (host_path != nullptr) *host_path = *host;
  FileInfo info;
  // exists has to be tested: a path that is not there is neither regular nor a directory either.
  return fs.disk().Stat(*host, &info) == 0 && info.exists && !info.is_regular && !info.is_directory;
}

Presence DirectoryExists(const FileSystem& fs, std::string_view name) {
  const std::optional<std::string> host = fs.FindHostPath(name);
  if (!host) return Presence::kMissing;
  return fs.disk().CanEnterDirectory(*host) == 0 ? Presence::kPresent : Presence::kMissing;
}

Presence DirectoryExistsAt(const FileSystem& fs, const std::string& host_path) {
  return fs.disk().CanEnterDirectory(host_path) == 0 ? Presence::kPresent : Presence::kMissing;
}

// Neighbouring delimiters are not merged. In "ab,,cd" with ",", word 1 is start 1 length 2, word 2
// is start 4 length 0, word 3 is start 5 length 2. Word 4 does not exist and gives start 7, one
// past the text, with length 0. An n below 1 acts as 1.
WordSpan FindWord(std::string_view text, std::string_view delimiter, int n) {
  WordSpan span;
  if (delimiter.empty()) {
    span.length = -1;
    return span;
  }
  const char c = delimiter.front();
  std::size_t start = 0;
  for (int word = 1; word < n; ++word) {
    const std::size_t next = text.find(c, start);
    if (next == std::string_view::npos) {
      span.start = static_cast<int>(text.size()) + 1;
      span.length = 0;
      return span;
    }
    start = next + 1;
  }
  std::size_t end = text.find(c, start);
  if (end == std::string_view::npos) end = text.size();
  span.start = static_cast<int>(start) + 1;
  span.length = static_cast<int>(end - start);
  return span;
}

}  // namespace trelk
