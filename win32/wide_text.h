// Windows-1251 text of the system as the UTF-16 of the wide Windows API, by the code page's own
// table (cp1251::ToShownUtf16): never the ANSI code page of the machine.
#pragma once

#include <string>
#include <string_view>

namespace ern::win32 {

// The text as shown: the one byte that the code page leaves undefined (0x98) becomes U+0098.
std::wstring WideText(std::string_view cp1251_text);

}  // namespace ern::win32
