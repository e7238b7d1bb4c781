// Windows-1251 text of the system as the UTF-16 of the wide Windows API, by the code page's own
// table: never the ANSI code page of the machine.
#pragma once

#include <string>
#include <string_view>

namespace ern::win32 {

// The UTF-16 of Windows-1251 bytes, losing none: the one byte that the code page leaves undefined
// (0x98) becomes U+0098, as the other front ends show it. A lone line feed stays one.
std::wstring WideText(std::string_view cp1251_text);

// The same, with every line feed that has no carriage return before it given one: an edit control
// breaks lines only at CR LF.
std::wstring WideLines(std::string_view cp1251_text);

}  // namespace ern::win32
