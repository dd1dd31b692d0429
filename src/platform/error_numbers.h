// The numbers a failed file operation reports: the old DOS error codes the
// run-time error line and the exit status have always used, taken from errno.
#pragma once

namespace fbpage::platform {

enum class Operation { kOpen, kCreate, kRead, kPosition, kWrite, kClose, kPublish, kLock };

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kShortRead = 100;   // also any other read or positioning fault
inline constexpr int kShortWrite = 101;  // also a full disk and any other write fault

// The number for errno `osErrno` after `operation` failed. ENOENT is 2 when
// the file's directory exists and 3 when it does not.
int ErrorNumberFor(int osErrno, Operation operation, bool directoryExists);

}  // namespace fbpage::platform
