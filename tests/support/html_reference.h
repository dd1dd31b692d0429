// What a page makes of a text from the file base, worked out byte by byte:
// the plain rule that the fast escaping in the program is checked against.
#pragma once

#include <string>
#include <string_view>

namespace fbpage::testing {

// Each of & < > " as its entity; every other byte as it is.
std::string HtmlEscapedByteByByte(std::string_view text);

}  // namespace fbpage::testing
