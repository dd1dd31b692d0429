/*
 * One stat call, which follows symbolic links, answers for both type and size.
 */
#include "platform/regular_file.h"

#include <sys/stat.h>

namespace fbpage::platform {

bool IsRegularFileWithContent(const FileName& name) {
  struct stat info;
  return ::stat(name.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

}  // namespace fbpage::platform
