// Extended descriptions: the .exb file is a run of 512-byte blocks, block n
// belonging to data record n. A block holds lines separated by CR LF and
// ended by a NUL.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filebase/legacy/data_record.h"
#include "platform/failure.h"
#include "text/short_text.h"

namespace fbpage {

using platform::Failure;

inline constexpr std::size_t kExtendedBlockSize = 512;
inline constexpr std::size_t kExtendedMaxLines = 50;

struct ExtendedDescription {
  std::uint8_t lineCount = 0;  // at least 1 after a successful read
  ShortText lines[kExtendedMaxLines];
};

// Byte offset of the block for the data record at `dataOffset`.
constexpr std::uint64_t ExtendedBlockStart(std::uint32_t dataOffset) {
  return std::uint64_t{dataOffset / DataLayout::kSize} * kExtendedBlockSize;
}

// Reads the description of the file whose data record is at `dataOffset`
// from `basePath` + ".exb". Lines are read from the block's start until one
// holds a NUL (it is cut before the NUL), the 50th has been read, or the
// text ends after a line; a block past the end gives one empty line. The
// slots of `description` are reused from call to call.
Failure ReadExtendedDescription(const ShortText& basePath, std::uint32_t dataOffset,
                                ExtendedDescription& description);

}  // namespace fbpage
