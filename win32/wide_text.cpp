#include "win32/wide_text.h"

#include "files/cp1251_table.h"

namespace ern::win32 {

namespace {

wchar_t WideOf(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x80)
    return static_cast<wchar_t>(byte);
  const char32_t code = cp1251::kHighHalf[byte - 0x80];
  return static_cast<wchar_t>(code != 0 ? code : byte);
}

}  // namespace

std::wstring WideText(std::string_view cp1251_text) {
  std::wstring wide;
  wide.reserve(cp1251_text.size());
  for (const char c : cp1251_text)
    wide.push_back(WideOf(c));
  return wide;
}

std::wstring WideLines(std::string_view cp1251_text) {
  std::wstring wide;
  wide.reserve(cp1251_text.size() + 2);
  char previous = '\0';
  for (const char c : cp1251_text) {
    if (c == '\n' && previous != '\r')
      wide.push_back(L'\r');
    wide.push_back(WideOf(c));
    previous = c;
  }
  return wide;
}

}  // namespace ern::win32
