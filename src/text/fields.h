// Small operations on ShortText: trimming, cutting tokens, grouping digits,
// and conversion between numbers and text. None of them fails.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/short_text.h"

namespace fbpage {

inline constexpr char kSpace = 0x20;
inline constexpr char kCr = 0x0D;
inline constexpr char kLf = 0x0A;
inline constexpr char kCtrlZ = 0x1A;
inline constexpr char kEtx = 0x03;
inline constexpr char kNul = 0x00;

// Without leading / trailing / both spaces; only 0x20 counts as blank.
ShortText TrimLeft(ShortText text);
ShortText TrimRight(ShortText text);
ShortText TrimBoth(ShortText text);
std::string_view TrimSpaces(std::string_view text);  // TrimBoth on a view

// The bytes before the first `delimiter`; they and the delimiter leave
// `source`. Without a delimiter, the whole source, which becomes empty.
ShortText TakeToken(char delimiter, ShortText& source);

// A comma before every third character counted from the right, whatever the
// characters are: "1234567" gives "1,234,567", "-123456" gives "-,123,456".
ShortText GroupThousands(const ShortText& text);

// Shortest decimal form, "-" before negative values.
ShortText LongToText(std::int64_t value);

// Leading spaces, an optional sign, then decimal digits within 32 bits
// signed, or "$" and hex digits within 32 bits unsigned (read as two's
// complement). Anything else, a trailing space included, gives 0.
std::int32_t TextToLong(const ShortText& text);

}  // namespace fbpage
