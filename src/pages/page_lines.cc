#include "pages/page_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/byte_groups.h"
#include "text/helpers.h"

namespace fbpage {
namespace {

// What a byte becomes in a page: up to six bytes, kept in eight so that one
// fixed-size copy writes any of them.
struct ByteForms {
  char bytes[256][8];
  unsigned char length[256];
};

constexpr void SetForm(ByteForms& forms, unsigned char c, std::string_view form) {
  for (std::size_t i = 0; i < 8; ++i) forms.bytes[c][i] = i < form.size() ? form[i] : '\0';
  forms.length[c] = static_cast<unsigned char>(form.size());
}

// & < > " as entities; every other byte as it is.
constexpr ByteForms HtmlForms() {
  ByteForms forms{};
  for (unsigned c = 0; c < 256; ++c) {
    forms.bytes[c][0] = static_cast<char>(c);
    forms.length[c] = 1;
  }
  SetForm(forms, '&', "&amp;");
  SetForm(forms, '<', "&lt;");
  SetForm(forms, '>', "&gt;");
  SetForm(forms, '"', "&quot;");
  return forms;
}

constexpr bool StaysInHref(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

// Percent-encoded unless it stays; of those that stay only & has an entity.
constexpr ByteForms HrefForms() {
  constexpr char kHex[] = "0123456789ABCDEF";
  ByteForms forms = HtmlForms();
  for (unsigned c = 0; c < 256; ++c) {
    if (StaysInHref(static_cast<unsigned char>(c))) continue;
    const char encoded[] = {'%', kHex[c >> 4], kHex[c & 0x0F]};
    SetForm(forms, static_cast<unsigned char>(c), std::string_view(encoded, sizeof encoded));
  }
  return forms;
}

constexpr ByteForms kHtmlForms = HtmlForms();
constexpr ByteForms kHrefForms = HrefForms();

// Appends the forms of bytes of `text` from `i` on, one at a time, as far
// as the line has room; the last form may be cut, as any append is.
void AppendFormsFrom(ShortText& line, std::string_view text, std::size_t i, const ByteForms& forms) {
  for (; i < text.size() && !line.Full(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    line.Append(std::string_view(forms.bytes[c], forms.length[c]));
  }
}

// Appends the form of each byte of `text` in turn, as far as the line has
// room. Forms are written in place eight bytes at a time while that much
// room is left; the last few go in through Append.
void AppendForms(ShortText& line, std::string_view text, const ByteForms& forms) {
  const std::size_t room = ShortText::kCapacity - line.size();
  char* out = line.Unused();
  std::size_t used = 0;
  std::size_t i = 0;
  for (; i < text.size() && used + 8 <= room; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::memcpy(out + used, forms.bytes[c], 8);
    used += forms.length[c];
  }
  line.Extend(used);
  AppendFormsFrom(line, text, i, forms);
}

// Marks the bytes of `group` that have an entity. " and & differ only in
// bit 2, < and > only in bit 1: with those bits set, two tests find all four.
std::uint64_t EntityMarks(std::uint64_t group) {
  return GroupMarksEqual(group | kEachByte * 0x04, '&') | GroupMarksEqual(group | kEachByte * 0x02, '>');
}

// The bytes of `text` from `from` to its end, fewer than eight, as a group
// whose other bytes are NULs, which have no entity.
std::uint64_t LoadLastGroup(std::string_view text, std::size_t from) {
  const std::size_t count = text.size() - from;
  if (text.size() >= kGroupSize) {
    // The last eight bytes, without those before `from`.
    return LoadGroup(text.data() + text.size() - kGroupSize) >> (8 * (kGroupSize - count));
  }
  std::uint64_t group = 0;
  for (std::size_t k = 0; k < count; ++k) {
    group |= std::uint64_t{static_cast<unsigned char>(text[from + k])} << (8 * k);
  }
  return group;
}

}  // namespace

// As AppendForms with the HTML forms, but eight bytes at a time up to each
// byte that has an entity: most text has none. A group and an entity after
// it take at most sixteen bytes, so while that much room is left they are
// written in place.
void AppendHtmlEscaped(ShortText& line, std::string_view text) {
  const std::size_t room = ShortText::kCapacity - line.size();
  char* out = line.Unused();
  std::size_t used = 0;
  std::size_t i = 0;
  const auto entity = [&](std::size_t plain) {
    used += plain;
    i += plain;
    const auto c = static_cast<unsigned char>(text[i++]);
    std::memcpy(out + used, kHtmlForms.bytes[c], 8);
    used += kHtmlForms.length[c];
  };
#if defined(__SSE2__)
  // Where the processor compares sixteen bytes at once, runs of sixteen go
  // first: the same test as EntityMarks, on twice the bytes.
  const __m128i bit2 = _mm_set1_epi8(0x04), bit1 = _mm_set1_epi8(0x02);
  const __m128i ampersand = _mm_set1_epi8('&'), greater = _mm_set1_epi8('>');
  while (i + 16 <= text.size() && used + 24 <= room) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + used), bytes);
    const __m128i marked = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, bit2), ampersand),
                                        _mm_cmpeq_epi8(_mm_or_si128(bytes, bit1), greater));
    const auto marks = static_cast<unsigned>(_mm_movemask_epi8(marked));
    if (marks == 0) {
      used += 16;
      i += 16;
    } else {
      entity(static_cast<std::size_t>(std::countr_zero(marks)));
    }
  }
#endif
  while (i + kGroupSize <= text.size() && used + 2 * kGroupSize <= room) {
    const std::uint64_t group = LoadGroup(text.data() + i);
    StoreGroup(out + used, group);
    const std::uint64_t marks = EntityMarks(group);
    if (marks == 0) {
      used += kGroupSize;
      i += kGroupSize;
    } else {
      entity(FirstMarked(marks));
    }
  }
  // Fewer than eight bytes left: they make a group padded with NULs.
  while (i < text.size() && used + 2 * kGroupSize <= room) {
    const std::uint64_t group = LoadLastGroup(text, i);
    StoreGroup(out + used, group);
    const std::uint64_t marks = EntityMarks(group);
    if (marks == 0) {
      used += text.size() - i;
      i = text.size();
    } else {
      entity(FirstMarked(marks));
    }
  }
  line.Extend(used);
  if (i < text.size()) AppendFormsFrom(line, text, i, kHtmlForms);
}

void AppendHrefName(ShortText& line, std::string_view fileName) { AppendForms(line, fileName, kHrefForms); }

ShortText AreaTitleLine(const ShortText& areaTitle) {
  return Compose("<head><title>", areaTitle.view(), "</title></head>");
}

ShortText AreaHeadingLine(const ShortText& areaTitle) {
  return Compose("<body><h2><center>", areaTitle.view(), "</center></h2>");
}

ShortText LinkLine(const ShortText& urlPrefix, const ShortText& fileName, const ShortText& sizeText) {
  ShortText line = Compose("<pre><a href=\"", urlPrefix.view());
  AppendHrefName(line, fileName.view());
  line.Append("\">");
  AppendHtmlEscaped(line, fileName.view());
  line.Append("</a>     filesize: <b>");
  AppendHtmlEscaped(line, GroupThousands(sizeText).view());
  line.Append("</b></pre>");
  return line;
}

ShortText DescriptionLine(const ShortText& text) {
  ShortText line;
  AppendHtmlEscaped(line, text.view());
  line.Append("<br>");
  return line;
}

ShortText TotalsLine(const AreaTotals& totals) {
  return Compose("<pre>total files: <b>", LongToText(totals.fileCount).view(), "</b>    total bytes: <b>",
                 GroupThousands(LongToText(totals.totalBytes)).view(), "</b></pre>");
}

ShortText MissingAreaLine(const ShortText& basePath) {
  return Compose("\r", "area: ", basePath.view(), " doesn't exist!");
}

}  // namespace fbpage
