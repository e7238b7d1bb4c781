#include "win32/wide_text.h"

#include "files/cp1251.h"

namespace ern::win32 {

// wchar_t is UTF-16 on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring WideText(std::string_view cp1251_text) {
  const std::u16string shown = cp1251::ToShownUtf16(cp1251_text);
  return std::wstring(shown.begin(), shown.end());
}

std::wstring WideLines(std::string_view cp1251_text) {
  std::wstring wide;
  wide.reserve(cp1251_text.size() + cp1251_text.size() / 16);
  for (const char c : cp1251_text) {
    if (c == '\n')
      wide.push_back(L'\r');
    wide.push_back(static_cast<wchar_t>(cp1251::ShownChar(c)));
  }
  return wide;
}

}  // namespace ern::win32
