// Putting texts from the file base into a page: HTML escaping (& < > " as
// entities) and the percent-encoding of a file name in a link. Each Put
// writes at `out` and gives the count of bytes written; it works in whole
// groups, so it may change up to kPutSlack bytes past that count, and each
// byte becomes at most kLongestForm bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace fbpage {

inline constexpr std::size_t kLongestForm = 6;
inline constexpr std::size_t kPutSlack = 8;  // one group, or one stored form

// Eight bytes at a time where none needs an entity.
std::size_t PutHtmlEscaped(char* out, std::string_view text);
// Every byte outside A-Z a-z 0-9 - . _ ~ ! $ & ' ( ) * + , ; = : @ as %XX,
// then HTML-escaped (only & of those needs it).
std::size_t PutHrefName(char* out, std::string_view fileName);

}  // namespace fbpage
