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
#include "text/text_file.h"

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

// Writes the form of each byte of `text` at `out`, one at a time, and gives
// the count of bytes written. Every form is stored as eight bytes, so up to
// seven past the count may change.
std::size_t PutForms(char* out, std::string_view text, const ByteForms& forms) {
  std::size_t used = 0;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    std::memcpy(out + used, forms.bytes[c], 8);
    used += forms.length[c];
  }
  return used;
}

// Marks the bytes of `group` that have an entity. " and & differ only in
// bit 2, < and > only in bit 1: with those bits set, two tests find all four.
std::uint64_t EntityMarks(std::uint64_t group) {
  return GroupMarksEqual(group | kEachByte * 0x04, '&') | GroupMarksEqual(group | kEachByte * 0x02, '>');
}

struct GroupPair {
  std::uint64_t low, high;
};

// The last `left` bytes (1 to 15) of a text of sixteen or more, as two
// groups from its last sixteen bytes: the first of them lowest, NULs after
// the last.
GroupPair LastBytes(std::string_view text, std::size_t left) {
  const std::uint64_t low = LoadGroup(text.data() + text.size() - 2 * kGroupSize);
  const std::uint64_t high = LoadGroup(text.data() + text.size() - kGroupSize);
  const std::size_t dropBits = 8 * (2 * kGroupSize - left);
#if defined(__SIZEOF_INT128__)
  // As one 128-bit shift, which compiles without a jump: the count dropped
  // varies from text to text, so a jump would often be guessed wrong.
  __extension__ using Pair = unsigned __int128;
  const Pair both = ((static_cast<Pair>(high) << 64) | low) >> dropBits;
  return {static_cast<std::uint64_t>(both), static_cast<std::uint64_t>(both >> 64)};
#else
  if (dropBits >= 64) return {high >> (dropBits - 64), 0};
  return {(low >> dropBits) | (high << (64 - dropBits)), high >> dropBits};
#endif
}

// As PutForms with the HTML forms, but a whole group at a time up to each
// byte that has an entity: most text has none. Up to sixteen bytes past the
// count may change.
std::size_t PutHtmlEscaped(char* out, std::string_view text) {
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
  while (i + 16 <= text.size()) {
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
  if (text.size() >= 16) {
    // Fewer than sixteen left of a text of sixteen or more: its last sixteen
    // bytes are loaded and those already put dropped (see LastBytes).
    while (i < text.size()) {
      const std::size_t left = text.size() - i;
      const GroupPair pair = LastBytes(text, left);
      StoreGroup(out + used, pair.low);
      StoreGroup(out + used + kGroupSize, pair.high);
      const std::uint64_t lowMarks = EntityMarks(pair.low), highMarks = EntityMarks(pair.high);
      if ((lowMarks | highMarks) == 0) return used + left;
      entity(lowMarks != 0 ? FirstMarked(lowMarks) : kGroupSize + FirstMarked(highMarks));
    }
    return used;
  }
#endif
  while (i + kGroupSize <= text.size()) {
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
  if (text.size() < kGroupSize) return used + PutForms(out + used, text.substr(i), kHtmlForms);
  // Fewer than eight bytes left of a text of eight or more: its last eight
  // bytes are loaded and those already put dropped, so the ones left come
  // first and NULs, which have no entity, after them.
  while (i < text.size()) {
    const std::size_t left = text.size() - i;
    const std::uint64_t group = LoadGroup(text.data() + text.size() - kGroupSize) >> (8 * (kGroupSize - left));
    StoreGroup(out + used, group);
    const std::uint64_t marks = EntityMarks(group);
    if (marks == 0) return used + left;
    entity(FirstMarked(marks));
  }
  return used;
}

std::size_t PutHrefName(char* out, std::string_view fileName) { return PutForms(out, fileName, kHrefForms); }

// The longest form of a byte, and how far past its count a put may write.
constexpr std::size_t kLongestForm = 6;
constexpr std::size_t kPutSlack = 16;

// Appends as much of the form of `text` as fits. Each byte gives at least
// one, so only the bytes that can still go in are worked on.
template <typename PutForm>
void AppendPut(ShortText& line, std::string_view text, PutForm put) {
  char formed[ShortText::kCapacity * kLongestForm + kPutSlack];
  const std::size_t used = put(formed, text.substr(0, ShortText::kCapacity - line.size()));
  line.Append(std::string_view(formed, used));
}

// A line composed in place. Parts go in whole; once 255 bytes stand, the
// rest would be cut, so nothing more goes in. The space thus needs room for
// 255 bytes, the longest form of a last part of 255, and a put's slack.
struct LineInPlace {
  char* bytes;
  std::size_t used = 0;

  bool Full() const { return used >= ShortText::kCapacity; }
  void Put(std::string_view text) {
    if (Full()) return;
    CopyShort(bytes + used, text.data(), text.size());
    used += text.size();
  }
  template <typename PutForm>
  void Put(std::string_view text, PutForm put) {
    if (Full()) return;
    used += put(bytes + used, text);
  }
  std::size_t Kept() const { return std::min(used, ShortText::kCapacity); }
};
static_assert(kLineSpace >= ShortText::kCapacity * (1 + kLongestForm) + kPutSlack);

// The ShortText form of a line composed in place.
template <typename Compose>
ShortText LineOf(Compose compose) {
  char space[kLineSpace];
  return ShortText(std::string_view(space, compose(space)));
}

}  // namespace

void AppendHtmlEscaped(ShortText& line, std::string_view text) { AppendPut(line, text, PutHtmlEscaped); }

void AppendHrefName(ShortText& line, std::string_view fileName) { AppendPut(line, fileName, PutHrefName); }

ShortText AreaTitleLine(const ShortText& areaTitle) {
  return Compose("<head><title>", areaTitle.view(), "</title></head>");
}

ShortText AreaHeadingLine(const ShortText& areaTitle) {
  return Compose("<body><h2><center>", areaTitle.view(), "</center></h2>");
}

std::size_t ComposeLinkLine(char* space, const ShortText& urlPrefix, const ShortText& fileName,
                            const ShortText& sizeText) {
  LineInPlace line{space};
  line.Put("<pre><a href=\"");
  line.Put(urlPrefix.view());
  line.Put(fileName.view(), PutHrefName);
  line.Put("\">");
  line.Put(fileName.view(), PutHtmlEscaped);
  line.Put("</a>     filesize: <b>");
  line.Put(GroupThousands(sizeText).view(), PutHtmlEscaped);
  line.Put("</b></pre>");
  return line.Kept();
}

std::size_t ComposeDescriptionLine(char* space, const ShortText& text) {
  LineInPlace line{space};
  line.Put(text.view(), PutHtmlEscaped);
  line.Put("<br>");
  return line.Kept();
}

ShortText LinkLine(const ShortText& urlPrefix, const ShortText& fileName, const ShortText& sizeText) {
  return LineOf([&](char* space) { return ComposeLinkLine(space, urlPrefix, fileName, sizeText); });
}

ShortText DescriptionLine(const ShortText& text) {
  return LineOf([&](char* space) { return ComposeDescriptionLine(space, text); });
}

ShortText TotalsLine(const AreaTotals& totals) {
  return Compose("<pre>total files: <b>", LongToText(totals.fileCount).view(), "</b>    total bytes: <b>",
                 GroupThousands(LongToText(totals.totalBytes)).view(), "</b></pre>");
}

ShortText MissingAreaLine(const ShortText& basePath) {
  return Compose("\r", "area: ", basePath.view(), " doesn't exist!");
}

}  // namespace fbpage
