#include "filebase/smb/smb_text.h"

#include <algorithm>

#include "filebase/display_codes.h"
#include "text/characters.h"
#include "text/line_scan.h"

namespace fbpage::smb {

std::string_view ExtendedText(std::string_view field) {
  if (field.size() < kTranslationWidth || field[0] != '\0' || field[1] != '\0') return {};
  std::string_view text = field.substr(kTranslationWidth, kExtendedTextMax);
  return text.substr(0, text.find('\0'));
}

namespace {

// A text's lines end at CR or LF; a Ctrl-Z is text here.
bool EndsTextLine(char c) { return c == kCr || c == kLf; }

// The position of the first CR or LF, or text.size(), noting whether a
// Ctrl-A or ESC came before it.
std::size_t LineEnd(std::string_view text, bool& passedCode) {
  return ControlRunWithin(text.data(), text.size(), EndsTextLine,
                          [&](char c) { passedCode = passedCode || StartsDisplayCode(c); });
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
