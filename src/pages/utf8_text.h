// Texts as UTF-8 for the feed and the JSON listing: the file base's bytes
// are CP437, each written as the character it shows; the sysop's own texts
// are kept when they are UTF-8 already and read as CP437 otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fbpage {

// Writes the UTF-8 bytes of `codePoint` (at most U+FFFF here) at `bytes`
// and gives their count: one to three.
std::size_t PutUtf8(char* bytes, std::uint32_t codePoint);
// Appends the same bytes to `out`.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

// Appends `text`, a file base text, as UTF-8: a TAB stays a TAB, NUL is
// dropped, every other byte is its CP437 character (0x01 a smiling face).
void AppendCp437AsUtf8(std::string& out, std::string_view text);

// True when `text` is well-formed UTF-8 with no NUL and no control
// character but TAB.
bool IsCleanUtf8(std::string_view text);

// `text` from the configuration as UTF-8: as it is when IsCleanUtf8, else
// read as CP437.
std::string SysopTextAsUtf8(std::string_view text);

// Appends UTF-8 `text` with & < > " as XML entities.
void AppendXmlEscaped(std::string& out, std::string_view text);

// Appends UTF-8 `text` as a JSON string, quotes included: " \ and control
// characters escaped.
void AppendJsonString(std::string& out, std::string_view text);
// The same for a file base text, converted as AppendCp437AsUtf8 does.
void AppendCp437AsJsonString(std::string& out, std::string_view text);

}  // namespace fbpage
