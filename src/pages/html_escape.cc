#include "pages/html_escape.h"

#include <cstdint>
#include <cstring>

#include "pages/cp437.h"
#include "text/byte_groups.h"
#include "text/characters.h"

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

// The position of the first byte of the sixteen at `bytes` that needs a
// form, or kWideGroupSize when none does.
std::size_t FirstEntity(const char* bytes) {
  const WideGroup wide = LoadWideGroup(bytes);
  // " and & differ only in bit 2, < and > only in bit 1 (see EntityMarks).
  return FirstMarkedWide((wide < kSpace) | (wide >= 0x7F) | ((wide | 0x04) == '&') | ((wide | 0x02) == '>'));
}

}  // namespace

std::size_t PutHtmlEscaped(char* out, std::string_view text) {
  EscapeCursor put{out, text};
  while (put.i + kWideGroupSize <= text.size()) {
    std::memcpy(out + put.used, text.data() + put.i, kWideGroupSize);
    const std::size_t first = FirstEntity(text.data() + put.i);
    if (first == kWideGroupSize) {
      put.used += kWideGroupSize;
      put.i += kWideGroupSize;
    } else {
      put.Entity(first);
    }
  }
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

std::size_t PutHrefName(char* out, std::string_view fileName) { return PutForms(out, fileName, kHrefForms); }

}  // namespace fbpage
