// ParseNumber against a model built on the C library's strtoll and strtoull.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "exchanges/parse_number.h"
#include "fuzz/fuzz_support.h"

namespace {

bool AllOf(const std::string& text, const char* alphabet) {
  return !text.empty() && text.find_first_not_of(alphabet) == std::string::npos;
}

// Leading spaces (only spaces) skipped; "$", "x", "X", "0x" or "0X" then hexadecimal digits to
// the end, at most 32 bits, taken in two's complement; otherwise an optional sign and decimal
// digits to the end, in the signed 32-bit range; anything else 0.
std::int32_t Model(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos)
    return 0;
  std::string rest = text.substr(start);
  std::string hex;
  if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') {
    hex = rest.substr(1);
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    hex = rest.substr(2);
  } else {
    const std::string digits = rest[0] == '+' || rest[0] == '-' ? rest.substr(1) : rest;
    if (!AllOf(digits, "0123456789"))
      return 0;
    errno = 0;
    const long long value = std::strtoll(rest.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
      return 0;
    return static_cast<std::int32_t>(value);
  }
  if (!AllOf(hex, "0123456789abcdefABCDEF"))
    return 0;
  errno = 0;
  const unsigned long long value = std::strtoull(hex.c_str(), nullptr, 16);
  if (errno == ERANGE || value > 0xFFFFFFFFull)
    return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ern::fuzz::Check(ern::ParseNumber(text) == Model(text), "ParseNumber differs from the model");
  return 0;
}
