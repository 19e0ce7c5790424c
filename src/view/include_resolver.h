// Finding the file an include line ("%" and a DOS path) names, and telling
// two names of one file apart from two files.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "fsys/file_system.h"

namespace trelk {

// Hands out a file's content in blocks: up to size bytes into buffer, 0 at
// its end. Throws Failure when the file cannot be read.
using ReadBlock = std::function<std::size_t(char* buffer, std::size_t size)>;

// What reading an include line's file gave.
struct IncludedFile {
  std::string key;    // the file's identity (its host path): each file is shown once
  std::string bytes;  // its content, when error is empty and read is not set
  std::string error;  // why it cannot be shown; nothing is shown for it then
  ReadBlock read;     // when set, the content is read from it instead, in blocks
};
// Reads the file a DOS path names.
using IncludeResolver = std::function<IncludedFile(std::string_view dos_path)>;

// The identity of a host file for the once-per-file rule: its device and
// inode, so that two spellings of one file (a relative and an absolute path,
// a link) are one file; the path itself when the file cannot be looked up.
std::string FileIdentity(Disk& disk, const std::string& host_path);

// Include files read from the board's disk: the DOS path mapped by the file
// system (drive letters, case-insensitive names), the key its FileIdentity. A
// path that cannot be mapped or read gives the failure's words as the error.
IncludeResolver FileSystemIncludes(const FileSystem& fs);

// The same, with each file opened and handed out in blocks (IncludedFile::
// read), so that an included file of any size takes bounded memory.
IncludeResolver StreamingFileSystemIncludes(const FileSystem& fs);

// A host file's content in blocks, read as it is asked for.
ReadBlock HostFileBlocks(Disk& disk, const std::string& host_path);

}  // namespace trelk
