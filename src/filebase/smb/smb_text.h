// The extended description of a current-format file: the bytes of its text
// field in .sdt, and the lines of that text.
#pragma once

#include <cstddef>
#include <string_view>

namespace fbpage::smb {

// The most text bytes taken from one field.
inline constexpr std::size_t kExtendedTextMax = 64 * 1024;
// Two bytes of translation words (only "none", 0x0000, is read) come first.
inline constexpr std::size_t kTranslationWidth = 2;
inline constexpr std::size_t kLineMax = 255;

// The text of a field read from its start (`field` may stop short of the
// field's length): empty, meaning none, unless the translation word is
// 0x0000; else the rest, at most 64 KiB of it, up to its first NUL.
std::string_view ExtendedText(std::string_view field);

// Takes the next line from the front of `rest`: false when `rest` is empty.
// A line ends at CR LF, CR or LF (not part of the line); a line end at the
// very end of the text leaves no empty line after it. A line is cut after
// 255 bytes, the rest of it skipped. Every other byte, Ctrl-Z and NUL among
// them, is text.
bool TakeLine(std::string_view& rest, std::string_view& line);
// The same, `mayHaveCodes` false when the line holds no Ctrl-A or ESC, so
// it has no display code to remove.
bool TakeLine(std::string_view& rest, std::string_view& line, bool& mayHaveCodes);

}  // namespace fbpage::smb
