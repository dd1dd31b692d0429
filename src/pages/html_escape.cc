#include "pages/html_escape.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(FBPAGE_WIDE_ESCAPING)
#include <emmintrin.h>
#endif

#include "pages/cp437.h"
#include "text/byte_groups.h"
#include "text/helpers.h"

namespace fbpage {
namespace {

// What a byte becomes in a page: up to seven bytes, kept in eight so that
// one fixed-size copy writes any of them.
struct ByteForms {
  char bytes[256][8];
  unsigned char length[256];
};

constexpr void SetForm(ByteForms& forms, unsigned char c, std::string_view form) {
  for (std::size_t i = 0; i < 8; ++i) forms.bytes[c][i] = i < form.size() ? form[i] : '\0';
  forms.length[c] = static_cast<unsigned char>(form.size());
}

// A byte's CP437 character as a decimal reference, "&#9617;" for 0xB0.
void SetReference(ByteForms& forms, unsigned char c) {
  char digits[5];
  std::size_t count = 0;
  for (unsigned point = Cp437CodePoint(c); point != 0; point /= 10) digits[count++] = static_cast<char>('0' + point % 10);
  char form[8] = {'&', '#'};
  std::size_t used = 2;
  while (count > 0) form[used++] = digits[--count];
  form[used++] = ';';
  SetForm(forms, c, std::string_view(form, used));
}

// & < > " as entities; control bytes but TAB, and bytes from 0x7F on, as
// the references of their CP437 characters; NUL dropped; every other byte
// as it is.
ByteForms HtmlForms() {
  ByteForms forms{};
  for (unsigned c = 0; c < 256; ++c) {
    forms.bytes[c][0] = static_cast<char>(c);
    forms.length[c] = 1;
    if ((c > 0 && c < 0x20 && c != '\t') || c >= 0x7F) SetReference(forms, static_cast<unsigned char>(c));
  }
  SetForm(forms, '\0', "");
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
ByteForms HrefForms() {
  constexpr char kHex[] = "0123456789ABCDEF";
  ByteForms forms = HtmlForms();
  for (unsigned c = 0; c < 256; ++c) {
    if (StaysInHref(static_cast<unsigned char>(c))) continue;
    const char encoded[] = {'%', kHex[c >> 4], kHex[c & 0x0F]};
    SetForm(forms, static_cast<unsigned char>(c), std::string_view(encoded, sizeof encoded));
  }
  return forms;
}

const ByteForms kHtmlForms = HtmlForms();
const ByteForms kHrefForms = HrefForms();

// The form of each byte of `text` in turn, one at a time. Every form is
// stored as eight bytes, so up to seven past the count may change.
std::size_t PutForms(char* out, std::string_view text, const ByteForms& forms) {
  std::size_t used = 0;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    std::memcpy(out + used, forms.bytes[c], 8);
    used += forms.length[c];
  }
  return used;
}

// Puts the entity of the byte at text[i], after the `plain` bytes before it
// that were stored with their group.
struct EscapeCursor {
  char* out;
  std::string_view text;
  std::size_t used = 0;
  std::size_t i = 0;

  void Entity(std::size_t plain) {
    used += plain;
    i += plain;
    const auto c = static_cast<unsigned char>(text[i++]);
    std::memcpy(out + used, kHtmlForms.bytes[c], 8);
    used += kHtmlForms.length[c];
  }
};

// Marks the bytes of `group` that are not plain: control bytes, bytes from
// 0x7F on, and the four with an entity. " and & differ only in bit 2, < and
// > only in bit 1: with those bits set, two tests find all four.
std::uint64_t EntityMarks(std::uint64_t group) {
  return GroupMarksEqual(group | kEachByte * 0x04, '&') | GroupMarksEqual(group | kEachByte * 0x02, '>') |
         GroupMarksBelow(group, static_cast<unsigned char>(kSpace)) | (group & kEachHighBit) |
         GroupMarksEqual(group, 0x7F);
}

#if defined(FBPAGE_WIDE_ESCAPING)
// The same test on sixteen bytes, one bit per byte: a byte is a control
// byte when the smaller of it and 0x1F is itself, and from 0x7F on when the
// larger of it and 0x7F is.
unsigned EntityMarks(__m128i bytes) {
  const __m128i entities =
      _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x04)), _mm_set1_epi8('&')),
                   _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x02)), _mm_set1_epi8('>')));
  const __m128i outside =
      _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(kSpace - 1)), bytes),
                   _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(0x7F)), bytes));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(entities, outside)));
}

__extension__ using Bytes16 = unsigned __int128;

Bytes16 Load16(const char* bytes) {
  Bytes16 value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
#endif

}  // namespace

std::size_t PutHtmlEscapedInGroups(char* out, std::string_view text) {
  EscapeCursor put{out, text};
  while (put.i + kGroupSize <= text.size()) {
    const std::uint64_t group = LoadGroup(text.data() + put.i);
    StoreGroup(out + put.used, group);
    const std::uint64_t marks = EntityMarks(group);
    if (marks == 0) {
      put.used += kGroupSize;
      put.i += kGroupSize;
    } else {
      put.Entity(FirstMarked(marks));
    }
  }
  return put.used + PutForms(out + put.used, text.substr(put.i), kHtmlForms);
}

#if defined(FBPAGE_WIDE_ESCAPING)
std::size_t PutHtmlEscapedWide(char* out, std::string_view text) {
  const std::size_t size = text.size();
  if (size < kGroupSize) return PutForms(out, text, kHtmlForms);
  EscapeCursor put{out, text};
  while (put.i + 16 <= size) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + put.i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + put.used), bytes);
    const unsigned marks = EntityMarks(bytes);
    if (marks == 0) {
      put.used += 16;
      put.i += 16;
    } else {
      put.Entity(static_cast<std::size_t>(std::countr_zero(marks)));
    }
  }
  if (put.i == size) return put.used;
  // Fewer than sixteen bytes are left. The text's last sixteen (or, when
  // it is shorter, all of it, NULs after it) are taken once as one 128-bit
  // value, and the bytes left are shifted down from it for each step:
  // whole-group work, with no jump on how many are left.
  const std::size_t base = size >= 16 ? size - 16 : 0;
  const Bytes16 last = size >= 16 ? Load16(text.data() + base)
                                  : Bytes16{LoadGroup(text.data())} |
                                        Bytes16{LoadGroup(text.data() + size - kGroupSize)} << (8 * (size - kGroupSize));
  while (put.i < size) {
    const std::size_t left = size - put.i;
    const Bytes16 window = last >> (8 * (put.i - base));
    __m128i bytes;
    std::memcpy(&bytes, &window, sizeof bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + put.used), bytes);
    const unsigned marks = EntityMarks(bytes) & ((1u << left) - 1);
    if (marks == 0) return put.used + left;
    put.Entity(static_cast<std::size_t>(std::countr_zero(marks)));
  }
  return put.used;
}
#endif

std::size_t PutHtmlEscaped(char* out, std::string_view text) {
#if defined(FBPAGE_WIDE_ESCAPING)
  return PutHtmlEscapedWide(out, text);
#else
  return PutHtmlEscapedInGroups(out, text);
#endif
}

std::size_t PutHrefName(char* out, std::string_view fileName) { return PutForms(out, fileName, kHrefForms); }

}  // namespace fbpage
