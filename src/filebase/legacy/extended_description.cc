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
  if (exb.file.fd >= 0) return {};
  FBPAGE_RETURN_IF_FAILED(
      Check(Place::kOpenExtendedFile, platform::OpenForReading(exb.name, exb.file), exb.name.asked));
  platform::EmptyWindow(exb.window);
  exb.planned = 0;
  if (exb.ahead != nullptr) exb.ahead->count = exb.ahead->next = 0;
  return {};
}

void ReadExtendedAhead(ExtendedFile& exb, const std::uint32_t* dataOffsets, std::size_t count) {
  exb.planned = count;
  if (exb.ahead != nullptr) exb.ahead->count = exb.ahead->next = 0;
  // The first block of the file follows none; a later plan goes on from
  // the last block of the one before.
  std::uint64_t before = exb.window.filled ? exb.lastPlanned : ExtendedBlockStart(dataOffsets[0]);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t position = ExtendedBlockStart(dataOffsets[i]);
    const bool follows = position >= before && position - before < platform::ReadWindow::kSize;
    before = position;
    if (follows) continue;
    if (exb.ahead == nullptr) exb.ahead = platform::MakeMapped<ExtendedAhead>();
    ExtendedAhead& ahead = *exb.ahead;
    if (ahead.count == ExtendedAhead::kBlocks) break;
    ahead.dataOffsets[ahead.count] = dataOffsets[i];
    ahead.positions[ahead.count] = position;
    ++ahead.count;
  }
  exb.lastPlanned = before;
  if (exb.ahead == nullptr || exb.ahead->count == 0) return;
  ExtendedAhead& ahead = *exb.ahead;
  ahead.reads.Read(platform::BlockReads{exb.file, ahead.positions, ahead.count, kExtendedBlockSize,
                                        sizeof ahead.bytes[0], &ahead.bytes[0][0], ahead.got});
}

Failure ReadExtendedDescription(ExtendedFile& exb, std::uint32_t dataOffset, ExtendedDescription& description) {
  FBPAGE_RETURN_IF_FAILED(OpenExtendedFile(exb));
  if (exb.planned > 0) --exb.planned;
  // A block read ahead is taken as it was read, and is a read for the
  // fault seam all the same; one whose read failed is read again here.
  if (ExtendedAhead* ahead = exb.ahead.get();
      ahead != nullptr && ahead->next < ahead->count && ahead->dataOffsets[ahead->next] == dataOffset) {
    const std::size_t i = ahead->next++;
    if (ahead->got[i] != platform::kBlockNotRead) {
      FBPAGE_RETURN_IF_NOT_OK(Place::kReadExtendedLine, platform::ReadHeld(exb.file), exb.name.asked);
      std::memset(ahead->bytes[i] + ahead->got[i], 0, kScanSlack);
      SplitText(ahead->bytes[i], ahead->got[i], description);
      return {};
    }
  }
  // The file's own block and no more: a block past the end reads as empty.
  // Read where the split can take it as it is, with the slack its scan needs.
  char block[kExtendedBlockSize + kScanSlack];
  std::size_t got = 0;
  FBPAGE_RETURN_IF_NOT_OK(Place::kReadExtendedLine,
                          platform::ReadThroughWindow(exb.file, exb.window, ExtendedBlockStart(dataOffset), block,
                                                      kExtendedBlockSize, got),
                          exb.name.asked);
  std::memset(block + got, 0, kScanSlack);
  SplitText(block, got, description);
  return {};
}

Failure CloseExtendedFile(ExtendedFile& exb) {
  if (exb.file.fd < 0) return {};
  return Check(Place::kCloseExtendedFile, platform::Close(exb.file), exb.name.asked);
}

}  // namespace fbpage
