// Windows-1251 text of the system shown in the widgets.
#pragma once

#include <QString>
#include <string_view>

namespace ern {

// The text of Windows-1251 bytes, losing none: the one byte that the code page leaves undefined
// (0x98) becomes the code point of the same number, as the headless front end prints it.
QString SystemText(std::string_view cp1251_text);

}  // namespace ern
