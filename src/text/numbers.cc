/*
 * Converts between integers and text in fixed local buffers, unusable input giving 0 instead of an
 * error. GroupThousands looks at positions only, so it can take what LongToText returns, sign
 * included.
 */
#include "text/numbers.h"

#include "text/characters.h"

namespace fbpage {

ShortText GroupThousands(const ShortText& text) {
  // 255 characters need 84 commas, within the 85 bytes to spare. The ShortText returned keeps only
  // the first 255 bytes of the grouped text.
  char grouped[ShortText::kCapacity + ShortText::kCapacity / 3];
  const std::size_t n = text.size();
  std::size_t used = 0;
  // The first group holds what is left over by threes, or three.
  std::size_t untilComma = n % 3 == 0 ? 3 : n % 3;
  for (std::size_t i = 0; i < n; ++i) {
    grouped[used++] = text[i];
    if (--untilComma == 0 && i + 1 < n) {
      grouped[used++] = ',';
      untilComma = 3;
    }
  }
  return ShortText(std::string_view(grouped, used));
}

ShortText LongToText(std::int64_t value) {
  // Filled from its end, as the lowest digit comes first; the longest value takes 19 digits and a
  // sign.
  char digits[24];
  std::size_t at = sizeof digits;
  // Work on the magnitude as unsigned so the most negative value has one.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--at] = '-';
  return ShortText(std::string_view(digits + at, sizeof digits - at));
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t TextToLong(const ShortText& text) {
  std::string_view rest = text.view();
  while (!rest.empty() && rest.front() == kSpace) rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  const bool hex = !rest.empty() && rest.front() == '$';
  if (hex) rest.remove_prefix(1);
  if (rest.empty()) return 0;

  const std::uint64_t base = hex ? 16 : 10;
  // Decimal reaches 2147483648 only as the magnitude of the most negative value.
  const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
  std::uint64_t value = 0;
  for (const char c : rest) {
    const int digit = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return 0;
    value = value * base + static_cast<std::uint64_t>(digit);
    // Checked at each digit, so value fits in 32 bits before the next multiplication and cannot
    // overflow 64, however long the text.
    if (value > limit) return 0;
  }
  const auto bits = static_cast<std::uint32_t>(value);
  // Negated modulo 2^32, so 2147483648 becomes the most negative value. The sign applies to hex
  // too: "-$1" gives -1.
  const std::uint32_t result = negative ? 0u - bits : bits;
  return static_cast<std::int32_t>(result);
}

}  // namespace fbpage
