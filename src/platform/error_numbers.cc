#include "platform/error_numbers.h"

#include <cerrno>

namespace fbpage::platform {

int ErrorNumberFor(int osErrno, Operation operation, bool directoryExists) {
  const bool reading = operation == Operation::kRead || operation == Operation::kPosition;
  const bool writing = operation == Operation::kWrite || operation == Operation::kClose;
  switch (osErrno) {
    case ENOENT:
      return directoryExists ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENOMEM:
      return kOutOfMemory;
    case EFBIG:
      return kFileTooLarge;
    case ENOSPC:
    case EDQUOT:
      return kShortWrite;
    default:
      break;
  }
  // Anything else (EIO among it) is a read fault on the reading side, a write
  // fault on the writing side, and "access denied" for an open or create.
  if (reading) return kShortRead;
  if (writing) return kShortWrite;
  return kAccessDenied;
}

}  // namespace fbpage::platform
