#include "win32/wide_text.h"

#include "files/cp1251.h"

namespace ern::win32 {

// wchar_t is UTF-16 on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring WideText(std::string_view cp1251_text) {
  const std::u16string shown = cp1251::ToShownUtf16(cp1251_text);
  return std::wstring(shown.begin(), shown.end());
}

}  // namespace ern::win32
