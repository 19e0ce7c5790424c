/*
 * Resolves a DOS path, opens the file and hands its raw bytes to a callback piece by piece,
 * turning disk errors into a thrown Failure through FileSystem::Fail.
 */
#include "fsys/file_blocks.h"

#include <string>

namespace trelk {

bool ReadFileBlocks(const FileSystem& fs, std::string_view dos_path, std::span<char> buffer,
                    const std::function<bool(std::string_view block)>& take) {
  const std::string host = fs.HostPath(dos_path);
  if (!fs.Examine(host, dos_path).exists) return false;
  Disk& disk = fs.disk();
  int fd = -1;
  if (const int err = disk.Open(host, OpenMode::kRead, &fd); err != 0) {
    fs.Fail(err, "open for reading", dos_path, host);
  }
  // Closes fd on each way out, including a throw from Fail or take.
  struct Closer {
    Disk& disk;
    int fd;
    ~Closer() { disk.Close(fd); }
  } closer{disk, fd};
  for (;;) {
    std::size_t got = 0;
    if (const int err = disk.Read(fd, buffer.data(), buffer.size(), &got); err != 0) {
      fs.Fail(err, "read", dos_path, host);
    }
    // The view points into buffer, which the next read overwrites, so take must copy what it
    // keeps.
    if (got == 0 || !take(std::string_view(buffer.data(), got))) return true;
  }
}

}  // namespace trelk
