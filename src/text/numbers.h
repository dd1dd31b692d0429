// Numbers as text: grouping digits, and conversion between numbers and
// text. None of them fails.
#pragma once

#include <cstdint>

#include "text/short_text.h"

namespace fbpage {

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
