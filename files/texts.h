// The system's own texts in Windows-1251.
//
// Source files are UTF-8. A literal written "ОТЧЕТЫ"_w becomes, at compile time, the
// Windows-1251 bytes of that text as a std::string_view; a character that Windows-1251 cannot
// write, or a literal that is not UTF-8, stops the build.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "files/cp1251_table.h"

namespace ern {

namespace texts_detail {

template <std::size_t N>
struct TUtf8Literal {
  char bytes[N] = {};
  consteval TUtf8Literal(const char (&s)[N]) {  // NOLINT(google-explicit-constructor)
    for (std::size_t i = 0; i < N; ++i)
      bytes[i] = s[i];
  }
};

// Decodes the UTF-8 sequence at bytes[*i], advancing *i; throws (fails the build) on bad input.
template <std::size_t N>
consteval char32_t Decode(const TUtf8Literal<N>& s, std::size_t* i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s.bytes[k]); };
  const unsigned char lead = b(*i);
  if (lead < 0x80)
    return s.bytes[(*i)++];
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0)
    throw "not UTF-8";
  char32_t cp = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if (*i + static_cast<std::size_t>(k) >= N - 1)
      throw "not UTF-8";
    cp = (cp << 6) | (b(*i + static_cast<std::size_t>(k)) & 0x3F);
  }
  *i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

template <std::size_t N>
consteval std::size_t EncodedSize(const TUtf8Literal<N>& s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < N - 1;) {
    if (cp1251::ByteOf(Decode(s, &i)) < 0)
      throw "not in Windows-1251";
    ++count;
  }
  return count;
}

template <TUtf8Literal S>
consteval auto Encode() {
  std::array<char, EncodedSize(S) + 1> out{};
  std::size_t o = 0;
  for (std::size_t i = 0; i < sizeof(S.bytes) - 1;) {
    out[o++] = static_cast<char>(cp1251::ByteOf(Decode(S, &i)));
  }
  return out;
}

template <TUtf8Literal S>
inline constexpr auto kEncoded = Encode<S>();

}  // namespace texts_detail

template <texts_detail::TUtf8Literal S>
constexpr std::string_view operator""_w() {
  return {texts_detail::kEncoded<S>.data(), texts_detail::kEncoded<S>.size() - 1};
}

}  // namespace ern
