// The one failure type of the system: a numeric failure code (the board's
// table of codes) with the DOS path, host path and errno of what failed.
#pragma once

#include <exception>
#include <string>

namespace trelk {

// The failure codes a run can end with. 0 is the report without a failure.
enum FailureCode : int {
  kNoFailure = 0,
  kIllegalFunctionCall = 5,  // argument out of range (negative repeat count, line too long)
  kOverflow = 6,             // number too large for its target type
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  // Not the board's: a run stopped by a signal (shown as "Error  255  occured").
  kInterrupted = 255,
};

// Thrown where an operation fails; caught once, at the top of the run.
class Failure : public std::exception {
 public:
  Failure(int code, std::string message, std::string dos_path = {}, std::string host_path = {},
          int sys_errno = 0);

  int code() const noexcept { return code_; }
  // What was being done, in a few words ("open for reading", "write").
  const std::string& message() const noexcept { return message_; }
  const std::string& dos_path() const noexcept { return dos_path_; }
  const std::string& host_path() const noexcept { return host_path_; }
  int sys_errno() const noexcept { return sys_errno_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int code_;
  std::string message_;
  std::string dos_path_;
  std::string host_path_;
  int sys_errno_;
  std::string what_;
};

// The failure code for an operating-system error number. ENOENT maps to 53
// (file not found); callers that can tell a missing directory in the path
// use 76 instead (FileSystem::Fail does).
int FailureCodeForErrno(int err) noexcept;

// The system's reason for errno err, in its own words ("No such file or
// directory"); also for the Disk's own kNotRegularFile.
std::string ErrnoText(int err);

}  // namespace trelk
