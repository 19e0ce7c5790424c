/*
 * Builds the one-line text of a failure, and turns errno values and the Disk's own kNotRegularFile
 * into failure codes and words. The constructor takes the code as its caller chose it and uses
 * ErrnoText only for the tail of the text.
 */
#include "fsys/failure.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "fsys/disk.h"
#include "fsys/interrupt.h"

namespace trelk {

Failure::Failure(int code, std::string message, std::string dos_path, std::string host_path,
                 int sys_errno)
    : code_(code),
      message_(std::move(message)),
      dos_path_(std::move(dos_path)),
      host_path_(std::move(host_path)),
      sys_errno_(sys_errno) {
  // Reads the members, since the parameters have been moved from. Code 53, "open for reading",
  // DIR1, /srv/bbs/DIR1 and ENOENT give "failure 53: open for reading DIR1 (/srv/bbs/DIR1): No
  // such file or directory".
  what_ = "failure " + std::to_string(code_) + ": " + message_;
  if (!dos_path_.empty()) what_ += " " + dos_path_;
  if (!host_path_.empty() && host_path_ != dos_path_) what_ += " (" + host_path_ + ")";
  if (sys_errno_ != 0) what_ += ": " + ErrnoText(sys_errno_);
}

int FailureCodeForErrno(int err) noexcept {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EIO:
      return kDeviceIoError;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return kBadFileName;
    case ENOMEM:
      return kOutOfMemory;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case EINTR:
      return kInterrupted;
    // Shares the switch with the errno values, so its number must differ from each one listed
    // here.
    case kNotRegularFile:
      return kPathFileAccessError;
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case EEXIST:
    default:
      return kPathFileAccessError;
  }
}

}  // namespace trelk

namespace trelk {

std::string ErrnoText(int err) {
  // Tested first because strerror knows only the system's own numbers.
  if (err == kNotRegularFile) return "not a regular file (a FIFO, socket or device)";
  return std::strerror(err);
}

}  // namespace trelk
