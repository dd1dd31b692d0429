// Cutting fields out of texts: trimming spaces and taking tokens. None of
// them fails.
#pragma once

#include <string_view>

#include "text/characters.h"
#include "text/short_text.h"

namespace fbpage {

// Without leading / trailing / both spaces; only 0x20 counts as blank.
ShortText TrimLeft(ShortText text);
ShortText TrimRight(ShortText text);
ShortText TrimBoth(ShortText text);
std::string_view TrimSpaces(std::string_view text);  // TrimBoth on a view

// The bytes before the first `delimiter`; they and the delimiter leave
// `source`. Without a delimiter, the whole source, which becomes empty.
ShortText TakeToken(char delimiter, ShortText& source);

}  // namespace fbpage
