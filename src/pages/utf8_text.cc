/*
 * Converts texts to UTF-8 and escapes them for XML and JSON. File base bytes go through
 * Cp437CodePoint and PutUtf8; the sysop's texts first meet IsCleanUtf8, which decides whether they
 * are kept or converted the same way. AppendXmlEscaped and AppendJsonString do not check their
 * input, so a text has to be UTF-8 before it reaches them.
 */
#include "pages/utf8_text.h"

#include <cstdio>

#include "pages/cp437.h"

namespace fbpage {

// The top bits go into the lead byte and six bits into each byte after it: U+00E9 gives C3 A9.
// There is no four-byte form, so a code point above U+FFFF must not come here.
std::size_t PutUtf8(char* bytes, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    bytes[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    bytes[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  bytes[0] = static_cast<char>(0xE0 | (codePoint >> 12));
  bytes[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 3;
}

void AppendUtf8(std::string& out, std::uint32_t codePoint) {
  char bytes[3];
  out.append(bytes, PutUtf8(bytes, codePoint));
}

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '\t') {
      out += c;
    } else if (c != '\0') {
      AppendUtf8(out, Cp437CodePoint(static_cast<unsigned char>(c)));
    }
  }
}

bool IsCleanUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if ((lead < 0x20 && lead != '\t') || lead == 0x7F) return false;
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    // C0 and C1 could only start overlong forms, and F5 and up only code points past the last, so
    // neither is taken as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      codePoint = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = codePoint << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (codePoint < least || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return false;
    // C1 controls and the two noncharacters XML refuses are no text either.
    if ((codePoint >= 0x80 && codePoint < 0xA0) || codePoint == 0xFFFE || codePoint == 0xFFFF) return false;
    i += length;
  }
  return true;
}

// A single byte that fails the check turns the whole text to CP437; the two readings are never
// mixed within one text.
std::string SysopTextAsUtf8(std::string_view text) {
  if (IsCleanUtf8(text)) return std::string(text);
  std::string out;
  AppendCp437AsUtf8(out, text);
  return out;
}

// Testing byte by byte works because no byte of a longer UTF-8 sequence is below 0x80. An
// apostrophe is not escaped, so attribute values must stand in double quotes.
void AppendXmlEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

void AppendCp437AsJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else if (c != '\0') {
      // Every other byte is a CP437 glyph of U+00A0 or above.
      AppendUtf8(out, Cp437CodePoint(byte));
    }
  }
  out += '"';
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    // Unsigned, or bytes above 0x7F could count as below 0x20 and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace fbpage
