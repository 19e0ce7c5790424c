// The board's file helpers: delete, copy with date and time, probe, date a
// file, make and test a directory, find a word. None of them throws or
// prints, with two exceptions: a path on a drive without a mapping throws
// Failure 68, so that a forgotten --drive never passes as "file missing", and
// a waiting replacement of the file named that fails to finish throws its
// failure (see FileSystem::DeferReplacements).
#pragma once

#include <cstdint>
#include <string_view>

#include "fsys/file_system.h"

namespace trelk {

// Deletes a file; a missing one, a name of 0 or more than 64 characters (blanks
// at the end not counted) or one that cannot be deleted is left alone.
void DeleteFile(const FileSystem& fs, std::string_view name);

// What CopyFile did.
enum class CopyStatus {
  kCopied,
  // The destination cannot be created, or a write or read failed (a partly
  // written destination is removed); also a destination that is the source
  // itself, which is not touched.
  kNotWritten,
  // The source cannot be opened, as DOS tells why: not found, its path not
  // found, no handle left, access denied.
  kSourceNotFound,
  kSourcePathNotFound,
  kNoHandleLeft,
  kSourceAccessDenied,
};

// Byte-for-byte copy in 4096-byte blocks; the destination takes the source's
// modification time, permission bits and (where the process may set them)
// owner and group.
CopyStatus CopyFile(const FileSystem& fs, std::string_view source, std::string_view destination);

// CopyFile's result and effect, without the copy where the file system
// allows: a missing destination becomes a second name of the source (a hard
// link), which holds the same bytes and date. An existing destination, or a
// file system without links, gets CopyFile. *linked (when given) tells
// whether the destination became a second name.
CopyStatus LinkOrCopyFile(const FileSystem& fs, std::string_view source,
                          std::string_view destination, bool* linked = nullptr);

// DeleteFile(destination), then LinkOrCopyFile: the same result, with the
// destination looked up once where it is missing in every spelling.
CopyStatus DeleteThenLinkOrCopy(const FileSystem& fs, std::string_view source,
                                std::string_view destination, bool* linked = nullptr);

// DeleteThenLinkOrCopy of a source read through a descriptor held open:
// held (when given) is where it was opened (as a lookup of source leads) and
// what the descriptor is. Where a look at that host path still finds that
// file (device and inode), the held descriptor has proved it readable and
// the link is made without an open of its own; else DeleteThenLinkOrCopy.
// *destination_host (when given) is the destination's host path, where the
// destination became a second name of the held file (else empty).
// found, when given, is what FindHostPath(destination) gave just before,
// with nothing written since: the destination is not looked up again.
struct HeldSource {
  std::string host_path;
  FileInfo file;
};
struct FoundPath {
  std::optional<std::string> host_path;
  bool missing = false;
};
CopyStatus DeleteThenLinkOrCopyHeld(const FileSystem& fs, std::string_view source,
                                    const HeldSource* held, std::string_view destination,
                                    bool* linked, std::string* destination_host = nullptr,
                                    const FoundPath* found = nullptr);

// Whether two names reach one and the same file (both must exist).
bool SameFile(const FileSystem& fs, std::string_view a, std::string_view b);

// What FileExists and DirectoryExists find.
enum class Presence { kMissing, kPresent };

// kPresent when the file can be opened for reading (a directory cannot).
Presence FileExists(const FileSystem& fs, std::string_view name);

// FileExists, and what the file opened is (info, filled when kPresent).
Presence FileExists(const FileSystem& fs, std::string_view name, FileInfo* info);

// FileExists of a file whose host path was looked up already.
Presence FileExistsAt(const FileSystem& fs, const std::string& host_path, FileInfo* info);

// DirectoryExists of a directory whose host path was looked up already.
Presence DirectoryExistsAt(const FileSystem& fs, const std::string& host_path);

// Why a file cannot be opened for reading: 0 when it can (info filled),
// else the system's reason (ENOENT for a name missing in every spelling or
// one that does not resolve). *host_path is the file's host path, or empty.
int OpenForReadingError(const FileSystem& fs, std::string_view name, FileInfo* info,
                        std::string* host_path);

struct FileClock {
  int hours = -1, minutes = 0, seconds = 0;  // hours -1: cannot be opened
};
struct FileCalendar {
  int month = -1, day = 0, year = 0;  // month -1: cannot be opened
};
// The last-write time and date in local time, at 2-second resolution (the
// seconds come back even).
FileClock FileTime(const FileSystem& fs, std::string_view name);
FileCalendar FileDate(const FileSystem& fs, std::string_view name);

// What MakeDirectory did: kNotMade when the parent is missing, the name
// exists or the directory cannot be written.
enum class DirectoryMade { kMade, kNotMade };
DirectoryMade MakeDirectory(const FileSystem& fs, std::string_view name);

// MakeDirectory of a directory whose host path was looked up already.
DirectoryMade MakeDirectoryAt(const FileSystem& fs, const std::string& host_path);

// Whether the name itself is a symbolic link (not followed); host_path, when
// given, gets the host path looked at.
bool IsSymbolicLink(const FileSystem& fs, std::string_view name, std::string* host_path = nullptr);

// Whether the name stands for something that is neither a regular file nor a
// directory (a FIFO, a socket, a device), which FileExists finds missing;
// host_path, when given, gets its host path.
bool IsSpecialFile(const FileSystem& fs, std::string_view name, std::string* host_path = nullptr);

// kPresent when the directory exists and can be entered. Never changes the
// process's current directory.
Presence DirectoryExists(const FileSystem& fs, std::string_view name);

// The n-th word (n from 1) of text between occurrences of the delimiter's
// first character; start is 1-based. For an empty delimiter the length is -1
// and the start is 0 (unset).
struct WordSpan {
  int start = 0;
  int length = 0;
};
WordSpan FindWord(std::string_view text, std::string_view delimiter, int n);

}  // namespace trelk
