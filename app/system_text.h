// Windows-1251 text of the system shown in the widgets.
#pragma once

#include <QString>
#include <string_view>

namespace ern {

// The text of Windows-1251 bytes as cp1251::ShownChar shows each, losing none (0x98 as U+0098).
QString SystemText(std::string_view cp1251_text);

}  // namespace ern
