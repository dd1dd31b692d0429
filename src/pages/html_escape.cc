#include "pages/html_escape.h"

#include <cstdint>
#include <cstring>

#include "pages/cp437.h"
#include "pages/utf8_text.h"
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

// As HtmlForms, with each CP437 character in UTF-8 in place of its reference.
ByteForms Utf8Forms() {
  ByteForms forms = HtmlForms();
  for (unsigned c = 1; c < 256; ++c) {
    if ((c < 0x20 && c != '\t') || c >= 0x7F) {
      char bytes[3];
      const std::size_t length = PutUtf8(bytes, Cp437CodePoint(static_cast<unsigned char>(c)));
      SetForm(forms, static_cast<unsigned char>(c), std::string_view(bytes, length));
    }
  }
  return forms;
}

// As Utf8Forms, but bytes from 0x80 on as they are: for texts already in
// UTF-8.
ByteForms KeptUtf8Forms() {
  ByteForms forms = Utf8Forms();
  for (unsigned c = 0x80; c < 256; ++c) {
    const char kept = static_cast<char>(c);
    SetForm(forms, static_cast<unsigned char>(c), std::string_view(&kept, 1));
  }
  return forms;
}

// As HrefForms, with "/" kept: for a path of the sysop's own.
ByteForms HrefPathForms() {
  ByteForms forms = HrefForms();
  SetForm(forms, '/', "/");
  return forms;
}

const ByteForms kHtmlForms = HtmlForms();
const ByteForms kHrefForms = HrefForms();
const ByteForms kHrefPathForms = HrefPathForms();
const ByteForms kUtf8Forms = Utf8Forms();
const ByteForms kKeptUtf8Forms = KeptUtf8Forms();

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
  const ByteForms& forms;
  std::size_t used = 0;
  std::size_t i = 0;

  void Entity(std::size_t plain) {
    used += plain;
    i += plain;
    const auto c = static_cast<unsigned char>(text[i++]);
    std::memcpy(out + used, forms.bytes[c], 8);
    used += forms.length[c];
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

// Plain bytes are stored sixteen or eight at a time; every byte that needs
// a form (the same bytes in each table) gets the one `forms` gives.
std::size_t PutEscaped(char* out, std::string_view text, const ByteForms& forms) {
  EscapeCursor put{out, text, forms};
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
  return put.used + PutForms(out + put.used, text.substr(put.i), forms);
}

// True when `text` is well-formed UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF).
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::size_t PutHtmlEscaped(char* out, std::string_view text) { return PutEscaped(out, text, kHtmlForms); }

std::size_t PutHtmlUtf8(char* out, std::string_view text) { return PutEscaped(out, text, kUtf8Forms); }

std::size_t PutSysopText(char* out, std::string_view text) {
  return PutEscaped(out, text, IsUtf8(text) ? kKeptUtf8Forms : kUtf8Forms);
}

std::size_t PutHrefName(char* out, std::string_view fileName) { return PutForms(out, fileName, kHrefForms); }

std::size_t PutHrefPath(char* out, std::string_view path) { return PutForms(out, path, kHrefPathForms); }

}  // namespace fbpage
