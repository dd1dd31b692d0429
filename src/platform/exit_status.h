// Every exit status a run can end with. The numbers of failed file
// operations are the old DOS error codes the run-time error line has always
// shown, but for the two limits of the host, which carry their Linux errno;
// platform/error_numbers.h says which errno gives which.
#pragma once

namespace fbpage::platform {

enum ExitStatus : int {
  kCompleteRun = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kOutOfMemory = 12,   // ENOMEM: an allocation, the stack or a system call
  kFileTooLarge = 27,  // EFBIG: a page would pass the file size limit
  kShortRead = 100,   // also any other read or positioning fault
  kShortWrite = 101,  // also a full disk, a quota and any other write fault
  kUsageError = 64,   // an unknown option or a missing argument (sysexits' EX_USAGE); nothing read
  kBadSettings = 78,  // fbpage.ini unreadable or wrong (sysexits' EX_CONFIG); nothing written
  kConfigMissing = 255,
  kInterrupted = 255,  // a break from the keyboard, or SIGTERM / SIGHUP
  kAnotherRun = 255,   // another run of the same configuration holds it
  kNoStandardDescriptors = 255,  // a closed descriptor 0-2 that /dev/null cannot replace
};

}  // namespace fbpage::platform
