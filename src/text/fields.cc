/*
 * Trims by shrinking copies taken by value, so the caller's text stays as it was; TakeToken alone
 * changes its argument, so repeated calls walk through a delimited text.
 */
#include "text/fields.h"

namespace fbpage {

ShortText TrimLeft(ShortText text) {
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == kSpace) ++lead;
  text.RemovePrefix(lead);
  return text;
}

ShortText TrimRight(ShortText text) {
  std::size_t keep = text.size();
  while (keep > 0 && text[keep - 1] == kSpace) --keep;
  text.Truncate(keep);
  return text;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == kSpace) text.remove_prefix(1);
  while (!text.empty() && text.back() == kSpace) text.remove_suffix(1);
  return text;
}

ShortText TrimBoth(ShortText text) { return ShortText(TrimSpaces(text.view())); }

ShortText TakeToken(char delimiter, ShortText& source) {
  const std::size_t at = source.view().find(delimiter);
  if (at == std::string_view::npos) {
    ShortText all = source;
    source = ShortText();
    return all;
  }
  // Copied out before RemovePrefix shifts the bytes under the view. "a,b" gives "a" and leaves
  // "b"; "a," leaves an empty source, just as "a" does.
  ShortText token(source.view().substr(0, at));
  source.RemovePrefix(at + 1);
  return token;
}

}  // namespace fbpage
