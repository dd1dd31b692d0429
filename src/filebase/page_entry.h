// What an area page shows of one file, whatever the format of its file base:
// its name, its size as stored, its one-line description and, when it has
// one, its extended description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/short_text.h"

namespace fbpage {

// The lines of an extended description, one after another: each line's
// length in one byte (a line is at most 255 bytes), then its bytes. The
// bytes belong to the reader that read them and stay until its next read,
// so a description of any number of lines is handed over without a copy.
struct ExtendedLines {
  std::string_view packed;
  bool empty() const { return packed.empty(); }
};

// Takes the first line off `lines` into `line`; false when none is left.
inline bool TakeLine(ExtendedLines& lines, std::string_view& line) {
  if (lines.packed.empty()) return false;
  const auto length = static_cast<unsigned char>(lines.packed.front());
  line = lines.packed.substr(1, length);
  lines.packed.remove_prefix(1 + line.size());
  return true;
}

// Appends `line` (cut after 255 bytes) to the packed lines at `packed` and
// gives the bytes used: at most 1 + 255.
inline std::size_t PackLine(char* packed, std::string_view line) {
  line = line.substr(0, ShortText::kCapacity);
  packed[0] = static_cast<char>(static_cast<unsigned char>(line.size()));
  CopyShort(packed + 1, line.data(), line.size());
  return 1 + line.size();
}

struct PageEntry {
  ShortText fileName;
  ShortText sizeText;
  ShortText description;
  ExtendedLines extended;  // none: the description is the entry's one line
  std::int64_t bytes = 0;  // what the file adds to the area's byte total
  std::uint32_t uploadTime = 0;  // seconds since 1970 UTC, unsigned; 0: not known
  std::uint32_t downloads = 0;
  ShortText uploader;  // empty: not known, or an anonymous upload, whose uploader is never shown
};

}  // namespace fbpage
