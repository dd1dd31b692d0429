// What an open file's own record says of its content: a file written to,
// cut or grown since shows another size, modification time or change time.
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace fbpage::platform {

struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since the epoch
  std::int64_t changed = 0;   // the same, of the inode's last change
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of an open file, from one fstat. The fault seam sees it as a
// position, as it sees the measuring of a file's size.
IoStatus StampOf(File file, FileStamp& stamp);

}  // namespace fbpage::platform
