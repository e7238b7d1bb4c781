// The number of a passport's text value.
#pragma once

#include <cstdint>
#include <string>

namespace ern {

// The value of a decimal or hexadecimal ("$", "x", "X", "0x", "0X") text after leading spaces;
// 0 for any text that is not such a number.
std::int32_t ParseNumber(const std::string& text);

}  // namespace ern
