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

// Where a run of a block's text stops, and whether a display code was
// passed on the way.
struct Run {
  std::size_t length;
  bool passedCode;
};

bool StopsRun(char c) { return c == kCr || c == kLf || c == kCtrlZ || c == kNul; }

// The bytes of text[0, size) before the first line end, Ctrl-Z or NUL, in
// one pass over the text. `text` has kScanSlack bytes past `size`.
Run TextRun(const char* text, std::size_t size) {
  bool passedCode = false;
  const std::size_t length = ControlRun(text, size, StopsRun, [&](char c) {
    passedCode = passedCode || StartsDisplayCode(c);
  });
  return {length, passedCode};
}

// Appends a line (cut after 255 bytes), without display codes where it has
// any, to the packed lines.
void Pack(ExtendedDescription& description, std::string_view line, bool mayHaveCodes) {
  char* packed = description.packed + description.used;
  description.used += mayHaveCodes ? PackLineWithoutDisplayCodes(packed, line) : PackLine(packed, line);
  ++description.lineCount;
}

// SplitExtendedText for text[0, size), which has kScanSlack bytes past it.
void SplitText(const char* text, std::size_t size, ExtendedDescription& description) {
  description.lineCount = 0;
  description.used = 0;
  std::size_t at = 0;
  while (description.lineCount < kExtendedMaxLines) {
    const Run run = TextRun(text + at, size - at);
    const std::string_view line(text + at, run.length);
    const std::size_t stop = at + run.length;
    if (stop == size || text[stop] == kNul || text[stop] == kCtrlZ) {
      // The last piece: none when empty, unless a NUL ends it or it is all.
      const bool endedByNul = stop < size && text[stop] == kNul;
      if (run.length > 0 || endedByNul || description.lineCount == 0) Pack(description, line, run.passedCode);
      return;
    }
    Pack(description, line, run.passedCode);
    at = stop + 1;
    if (text[stop] == kCr && at < size && text[at] == kLf) ++at;
  }
}

}  // namespace

void SplitExtendedText(std::string_view block, ExtendedDescription& description) {
  block = block.substr(0, kExtendedBlockSize);
  // The slack lets the scan load whole groups; it is never text.
  char text[kExtendedBlockSize + kScanSlack];
  std::memcpy(text, block.data(), block.size());
  std::memset(text + block.size(), 0, kScanSlack);
  SplitText(text, block.size(), description);
}

Failure OpenExtendedFile(ExtendedFile& exb) {
  if (exb.file.file.fd >= 0) return {};
  return Check(Place::kOpenExtendedFile, platform::OpenInput(exb.name, exb.file), exb.name.asked);
}

Failure ReadExtendedDescription(ExtendedFile& exb, std::uint32_t dataOffset, ExtendedDescription& description) {
  FBPAGE_RETURN_IF_FAILED(OpenExtendedFile(exb));
  // The file's own block and no more: a block past the end reads as empty.
  // Read where the split can take it as it is, with the slack its scan needs.
  char block[kExtendedBlockSize + kScanSlack];
  std::size_t got = 0;
  FBPAGE_RETURN_IF_NOT_OK(Place::kReadExtendedLine,
                          platform::ReadUpTo(exb.file, ExtendedBlockStart(dataOffset), block, kExtendedBlockSize, got),
                          exb.name.asked);
  std::memset(block + got, 0, kScanSlack);
  SplitText(block, got, description);
  return {};
}

Failure CloseExtendedFile(ExtendedFile& exb) {
  if (exb.file.file.fd < 0) return {};
  return Check(Place::kCloseExtendedFile, platform::CloseInput(exb.file), exb.name.asked);
}

}  // namespace fbpage
