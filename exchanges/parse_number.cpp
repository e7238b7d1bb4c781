#include "exchanges/parse_number.h"

#include <cstdint>
#include <string>

namespace ern {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Hexadecimal digits from position i to the end; the value must fit 32 bits unsigned and is
// taken in two's complement. 0 when invalid.
std::int32_t ParseHex(const std::string& text, std::size_t i) {
  if (i == text.size())
    return 0;  // a prefix without digits
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0)
      return 0;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFu)
      return 0;
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// An optional sign and decimal digits from position i to the end, in the signed 32-bit range.
// 0 when invalid.
std::int32_t ParseDecimal(const std::string& text, std::size_t i) {
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size())
    return 0;                                             // a sign without digits
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // 2147483648, the magnitude of min
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9')
      return 0;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kLimit)
      return 0;
  }
  if (!negative && magnitude == kLimit)
    return 0;
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

std::int32_t ParseNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  if (i == text.size())
    return 0;  // empty, or spaces only

  const char first = text[i];
  if (first == '$' || first == 'x' || first == 'X')
    return ParseHex(text, i + 1);
  if (first == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    return ParseHex(text, i + 2);
  }
  return ParseDecimal(text, i);
}

}  // namespace ern
