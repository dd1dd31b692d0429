#include "filebase/legacy/extended_description.h"

#include <algorithm>
#include <cstring>

#include "filebase/display_codes.h"
#include "text/characters.h"
#include "text/byte_groups.h"
#include "text/line_scan.h"

namespace fbpage {

using platform::Check;
using platform::Place;

namespace {

// Appends a line, without display codes, to the packed lines.
void Pack(ExtendedDescription& description, std::string_view line) {
  description.used += PackLineWithoutDisplayCodes(description.packed + description.used, line);
  ++description.lineCount;
}

}  // namespace

void SplitExtendedText(std::string_view block, ExtendedDescription& description) {
  block = block.substr(0, kExtendedBlockSize);
  // The slack lets the line scan load whole groups; it is never text.
  char text[kExtendedBlockSize + kScanSlack];
  std::memcpy(text, block.data(), block.size());
  std::memset(text + block.size(), 0, kScanSlack);
  const std::size_t nul = FindByte(text, block.size(), kNul);
  const std::size_t size = FindByte(text, nul, kCtrlZ);
  const bool endedByNul = size == nul && nul < block.size();

  description.lineCount = 0;
  description.used = 0;
  std::size_t at = 0;
  while (description.lineCount < kExtendedMaxLines) {
    const std::size_t run = LineRun(text + at, size - at);
    const std::string_view line(text + at, std::min(run, ShortText::kCapacity));
    if (at + run == size) {
      // The last piece: none when empty, unless a NUL ends it or it is all.
      if (run > 0 || endedByNul || description.lineCount == 0) Pack(description, line);
      return;
    }
    Pack(description, line);
    at += run + 1;
    if (text[at - 1] == kCr && at < size && text[at] == kLf) ++at;
  }
}

Failure ReadExtendedDescription(ExtendedFile& exb, std::uint32_t dataOffset, ExtendedDescription& description) {
  if (exb.file.fd < 0) {
    FBPAGE_RETURN_IF_FAILED(
        Check(Place::kOpenExtendedFile, platform::OpenForReading(exb.name, exb.file), exb.name.asked));
    platform::EmptyWindow(exb.window);
  }
  // The file's own block and no more: a block past the end reads as empty.
  char block[kExtendedBlockSize];
  std::size_t got = 0;
  FBPAGE_RETURN_IF_FAILED(Check(
      Place::kReadExtendedLine,
      platform::ReadThroughWindow(exb.file, exb.window, ExtendedBlockStart(dataOffset), block, sizeof block, got),
      exb.name.asked));
  SplitExtendedText(std::string_view(block, got), description);
  return {};
}

Failure CloseExtendedFile(ExtendedFile& exb) {
  if (exb.file.fd < 0) return {};
  return Check(Place::kCloseExtendedFile, platform::Close(exb.file), exb.name.asked);
}

}  // namespace fbpage
