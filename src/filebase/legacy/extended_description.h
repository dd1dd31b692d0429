// Extended descriptions: the .exb file is a run of 512-byte blocks, block n
// belonging to data record n. A block holds lines separated by CR LF and
// ended by a NUL; a text of 512 bytes has none, and after the NUL the block
// may hold leftovers of an older text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filebase/legacy/data_record.h"
#include "filebase/page_entry.h"
#include "platform/failure.h"
#include "platform/file.h"
#include "platform/input_file.h"
#include "text/line_scan.h"
#include "text/short_text.h"

namespace fbpage {

using platform::Failure;

inline constexpr std::size_t kExtendedBlockSize = 512;
inline constexpr std::size_t kExtendedMaxLines = 50;

// The lines of the last description read, packed as ExtendedLines holds them.
struct ExtendedDescription {
  std::size_t lineCount = 0;  // at least 1 after a successful read
  std::size_t used = 0;
  char packed[kExtendedMaxLines * (1 + ShortText::kCapacity)];
};

inline ExtendedLines LinesOf(const ExtendedDescription& description) {
  return ExtendedLines{std::string_view(description.packed, description.used)};
}

// Byte offset of the block for the data record at `dataOffset`.
constexpr std::uint64_t ExtendedBlockStart(std::uint32_t dataOffset) {
  return std::uint64_t{dataOffset / DataLayout::kSize} * kExtendedBlockSize;
}

// An area's .exb file: opened at the first described file that needs it,
// so an area without one never opens it, and kept open to the area's end.
struct ExtendedFile {
  platform::FileName name;  // resolved by the caller before the first read
  platform::InputFile file;
};

// Reads the description of the file whose data record is at `dataOffset`
// from the .exb file, opening it at the first call: the bytes of its block,
// as many as the file holds, split by SplitExtendedText. `description` is
// reused from call to call.
Failure ReadExtendedDescription(ExtendedFile& exb, std::uint32_t dataOffset, ExtendedDescription& description);

// Opens the .exb file unless a description opened it already.
Failure OpenExtendedFile(ExtendedFile& exb);

// Closes the .exb file if a description opened it.
Failure CloseExtendedFile(ExtendedFile& exb);

// The lines of a block's bytes (at most 512, fewer where the file ends).
// The text ends at the first NUL or Ctrl-Z, else with the bytes; a line ends
// at CR, LF or CR LF and keeps its first 255 bytes, without display codes;
// at most 50 lines. The piece before a NUL is a line even when empty; an
// empty piece after the last line end elsewhere is none, and an empty text
// gives one empty line.
void SplitExtendedText(std::string_view block, ExtendedDescription& description);

}  // namespace fbpage
