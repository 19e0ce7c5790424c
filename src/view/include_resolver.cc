/*
 * Turns an include line's DOS path into a host file's identity and content, whole or in blocks.
 * The resolvers keep a reference to the FileSystem, which has to outlive them, and turn a Failure
 * into error text instead of passing it on.
 */
#include "view/include_resolver.h"

#include <memory>

#include "fsys/failure.h"
#include "fsys/host_file.h"
#include "fsys/raw_file.h"

namespace trelk {

std::string FileIdentity(Disk& disk, const std::string& host_path) {
  FileInfo info;
  if (disk.Stat(host_path, &info) != 0 || !info.exists) return host_path;
  // Device 8 and inode 15 give "8:15".
  return std::to_string(info.device) + ":" + std::to_string(info.inode);
}

IncludeResolver FileSystemIncludes(const FileSystem& fs) {
  return [&fs](std::string_view dos_path) {
    IncludedFile file;
    try {
      const std::string host_path = fs.HostPath(dos_path);
      file.bytes = ReadWholeFile(fs.disk(), host_path);
      file.key = FileIdentity(fs.disk(), host_path);
    } catch (const Failure& failure) {
      file.error = failure.what();
    }
    return file;
  };
}

ReadBlock HostFileBlocks(Disk& disk, const std::string& host_path) {
  // Shared because std::function needs a target it can copy; copies of the block function use one
  // reader.
  auto reader = std::make_shared<HostFileReader>(disk, host_path);
  return [reader](char* buffer, std::size_t size) { return reader->Read(buffer, size); };
}

IncludeResolver StreamingFileSystemIncludes(const FileSystem& fs) {
  return [&fs](std::string_view dos_path) {
    IncludedFile file;
    try {
      const std::string host_path = fs.HostPath(dos_path);
      file.read = HostFileBlocks(fs.disk(), host_path);
      file.key = FileIdentity(fs.disk(), host_path);
    } catch (const Failure& failure) {
      // The reader is already set when FileIdentity is what fails.
      file.read = nullptr;
      file.error = failure.what();
    }
    return file;
  };
}

}  // namespace trelk
