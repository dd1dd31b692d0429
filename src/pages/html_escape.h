// Putting texts into a page: HTML escaping (& < > " as entities, CP437
// bytes and control bytes as character references, or in UTF-8 for a page
// that declares it) and the percent-encoding of a name in a link. Each Put
// writes at `out` and gives the count of bytes written; it works in whole
// groups, so it may change up to kPutSlack bytes past that count, and each
// byte becomes at most kLongestForm bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace fbpage {

inline constexpr std::size_t kLongestForm = 7;  // "&#9617;"
inline constexpr std::size_t kPutSlack = 16;    // sixteen bytes stored at once, or one stored form

// & < > " as entities; a byte 0x80-0xFF, 0x7F, or 0x01-0x1F but TAB as the
// reference of its CP437 character ("&#9617;" for 0xB0, "&#9786;" for 0x01);
// NUL dropped; other bytes as they are. Sixteen or eight bytes at a time
// where none needs a form.
std::size_t PutHtmlEscaped(char* out, std::string_view text);
// As PutHtmlEscaped, with each CP437 character in UTF-8 ("\xE2\x96\x91" for
// 0xB0) in place of its reference: for pages that declare UTF-8.
std::size_t PutHtmlUtf8(char* out, std::string_view text);
// A text of the sysop's own for a page that declares UTF-8: kept as it is
// when it is well-formed UTF-8, else read as CP437 like a file base text;
// & < > " as entities and control bytes as their CP437 characters either way.
std::size_t PutSysopText(char* out, std::string_view text);
// True for the bytes a link keeps as they are: A-Z a-z 0-9 - . _ ~ ! $ & '
// ( ) * + , ; = : @. Every other byte of a name in a link is %XX.
constexpr bool StaysInHref(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

// Every byte outside A-Z a-z 0-9 - . _ ~ ! $ & ' ( ) * + , ; = : @ as %XX,
// then HTML-escaped (only & of those needs it).
std::size_t PutHrefName(char* out, std::string_view fileName);
// As PutHrefName, with "/" kept: a page's path relative to the pages.
std::size_t PutHrefPath(char* out, std::string_view path);

}  // namespace fbpage
