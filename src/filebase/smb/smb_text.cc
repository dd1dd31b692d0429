#include "filebase/smb/smb_text.h"

#include <algorithm>

#include "filebase/display_codes.h"
#include "text/byte_groups.h"
#include "text/characters.h"

namespace fbpage::smb {

std::string_view ExtendedText(std::string_view field) {
  if (field.size() < kTranslationWidth || field[0] != '\0' || field[1] != '\0') return {};
  std::string_view text = field.substr(kTranslationWidth, kExtendedTextMax);
  return text.substr(0, text.find('\0'));
}

namespace {

bool EndsLine(char c) { return c == kCr || c == kLf; }

// The position of the first CR or LF, or text.size(), noting whether a
// Ctrl-A or ESC came before it. All four are control bytes, so groups of
// eight without one pass at once.
std::size_t LineEnd(std::string_view text, bool& passedCode) {
  const auto stops = [&](std::size_t at) {
    if (EndsLine(text[at])) return true;
    passedCode = passedCode || text[at] == kCtrlA || text[at] == kEsc;
    return false;
  };
  std::size_t at = 0;
  while (at + kWideGroupSize <= text.size()) {
    const std::size_t first = FirstBelowWide(text.data() + at, static_cast<unsigned char>(kSpace));
    at += first;
    if (first == kWideGroupSize) continue;
    if (stops(at)) return at;
    ++at;
  }
  while (at + kGroupSize <= text.size()) {
    const std::uint64_t marks = GroupMarksBelow(LoadGroup(text.data() + at), static_cast<unsigned char>(kSpace));
    if (marks == 0) {
      at += kGroupSize;
      continue;
    }
    at += FirstMarked(marks);
    if (stops(at)) return at;
    ++at;
  }
  while (at < text.size() && !stops(at)) ++at;
  return at;
}

}  // namespace

bool TakeLine(std::string_view& rest, std::string_view& line) {
  bool mayHaveCodes = false;
  return TakeLine(rest, line, mayHaveCodes);
}

bool TakeLine(std::string_view& rest, std::string_view& line, bool& mayHaveCodes) {
  if (rest.empty()) return false;
  mayHaveCodes = false;
  const std::size_t end = LineEnd(rest, mayHaveCodes);
  line = rest.substr(0, std::min(end, kLineMax));
  std::size_t next = end;
  if (next < rest.size()) next += (rest[next] == '\r' && next + 1 < rest.size() && rest[next + 1] == '\n') ? 2 : 1;
  rest.remove_prefix(next);
  return true;
}

}  // namespace fbpage::smb
