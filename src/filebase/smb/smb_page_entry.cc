/*
 * Turns one decoded file entry into the form the page writers take, removing display codes on the
 * way. The extended lines are views into the caller's buffer, so it must outlive the page entry's
 * use.
 */
#include "filebase/smb/smb_page_entry.h"

#include <cstdint>
#include <string_view>

#include "filebase/display_codes.h"
#include "text/numbers.h"

namespace fbpage::smb {

void ToPageEntry(const Entry& entry, PackedLines& lines, PageEntry& page) {
  page.fileName.Assign(entry.fileName);
  // 48 bits at most: always within the signed 64-bit form.
  page.sizeText = LongToText(static_cast<std::int64_t>(entry.size));
  page.description = WithoutDisplayCodes(entry.description);
  page.extended = PackTextLines(entry.extendedText, lines);
  page.uploadTime = entry.uploadTime;
  page.downloads = entry.downloads;
  page.uploader = entry.heldUploader;
}

ExtendedLines PackTextLines(std::string_view text, PackedLines& lines) {
  if (text.empty()) return {};
  std::string_view rest = text.substr(0, kExtendedTextMax);
  std::string_view line;
  std::size_t used = 0;
  bool mayHaveCodes = false;
  while (TakeLine(rest, line, mayHaveCodes)) {
    // For the 5 bytes of "AB", LF, "CD", each line packs into 3, so 6 are used: the one extra byte
    // kPackedLinesMax allows for.
    char* packed = lines.bytes + used;
    used += mayHaveCodes ? PackLineWithoutDisplayCodes(packed, line) : PackLine(packed, line);
  }
  return ExtendedLines{std::string_view(lines.bytes, used)};
}

}  // namespace fbpage::smb
