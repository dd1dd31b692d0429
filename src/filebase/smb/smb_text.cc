#include "filebase/smb/smb_text.h"

#include <algorithm>

namespace fbpage::smb {

std::string_view ExtendedText(std::string_view field) {
  if (field.size() < kTranslationWidth || field[0] != '\0' || field[1] != '\0') return {};
  std::string_view text = field.substr(kTranslationWidth, kExtendedTextMax);
  return text.substr(0, text.find('\0'));
}

bool TakeLine(std::string_view& rest, std::string_view& line) {
  if (rest.empty()) return false;
  const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
  line = rest.substr(0, std::min(end, kLineMax));
  std::size_t next = end;
  if (next < rest.size()) next += (rest[next] == '\r' && next + 1 < rest.size() && rest[next + 1] == '\n') ? 2 : 1;
  rest.remove_prefix(next);
  return true;
}

}  // namespace fbpage::smb
