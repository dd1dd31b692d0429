/*
 * Computes the expected HTML for CP437 text one byte at a time, favouring plainness over speed.
 * The glyph tables are UTF-8 literals that Cp437Glyph decodes at its first call and then indexes
 * by byte. Both HTML functions get their code points from it, and HtmlUtf8ByteByByte passes the
 * plain bytes on to HtmlEscapedByteByByte, so the entity rules stand in one place.
 */
#include "html_reference.h"

#include <stdexcept>
#include <vector>

namespace fbpage::testing {
namespace {

// The glyphs of code page 437 as the standard table prints them, sixteen a
// row: 0x01-0x1F, then 0x7F-0xFF (the last one a no-break space).
constexpr std::string_view kControlGlyphs = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
                                            "►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr std::string_view kHighGlyphs = "⌂"
                                         "ÇüéâäàåçêëèïîìÄÅ"
                                         "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
                                         "áíóúñÑªº¿⌐¬½¼¡«»"
                                         "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
                                         "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
                                         "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
                                         "αßΓπΣσµτΦΘΩδ∞φε∩"
                                         "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

// For the tables above only: the input must be well-formed UTF-8, as neither the lead byte nor the
// remaining length is checked.
std::vector<unsigned> DecodeUtf8(std::string_view text) {
  std::vector<unsigned> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves the payload bits of the lead byte: 0x0F for three bytes. E2 98 BA thus
    // gives 2, then 0x98, then 0x263A.
    unsigned point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.push_back(point);
    i += length;
  }
  return points;
}

// Three bytes are enough, as every glyph in the tables lies below 0x10000. 0xE9 becomes C3 A9.
std::string Utf8(unsigned point) {
  std::string bytes;
  if (point < 0x80) {
    bytes += static_cast<char>(point);
  } else if (point < 0x800) {
    bytes += static_cast<char>(0xC0 | point >> 6);
    bytes += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    bytes += static_cast<char>(0xE0 | point >> 12);
    bytes += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (point & 0x3F));
  }
  return bytes;
}

}  // namespace

unsigned Cp437Glyph(unsigned char byte) {
  static const std::vector<unsigned> control = DecodeUtf8(kControlGlyphs);
  static const std::vector<unsigned> high = DecodeUtf8(kHighGlyphs);
  // 0x01-0x1F are 31 bytes and 0x7F-0xFF are 129. One glyph missing or extra would shift all that
  // follow it.
  if (control.size() != 31 || high.size() != 129) throw std::logic_error("the glyph table lost a glyph");
  if (byte >= 0x01 && byte <= 0x1F) return control[byte - 0x01];
  if (byte >= 0x7F) return high[byte - 0x7F];
  return byte;
}

std::string HtmlEscapedByteByByte(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative, so ranges and table lookups need the
    // unsigned value.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\0': break;
      case '\t': escaped += c; break;
      default:
        // CR and LF are no exception and become glyph references too. Byte 0x82 is entry 3 of the
        // high table, é, and gives reference number 233.
        if (byte < 0x20 || byte >= 0x7F) {
          escaped += "&#" + std::to_string(Cp437Glyph(byte)) + ";";
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

std::string HtmlUtf8ByteByByte(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // NUL goes this way as well, because the escaping drops it.
    if (c == '\t' || (byte >= 0x20 && byte < 0x7F) || byte == 0) {
      escaped += HtmlEscapedByteByByte(std::string_view(&c, 1));
    } else {
      escaped += Utf8(Cp437Glyph(byte));
    }
  }
  return escaped;
}

}  // namespace fbpage::testing
