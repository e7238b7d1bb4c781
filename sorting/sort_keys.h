// The sort key of a record line: the base name of the output file that receives it.
#pragma once

#include <string>
#include <string_view>

#include "exchanges/main_state.h"

namespace ern {

// The Site of the first exchange whose Number1 or Number2 first occurs at column 23, else
// "АТС " and columns 23 to 27.
std::string ExchangeKey(const TMainState& state, std::string_view line);
// Columns 1 to 10.
std::string DateKey(std::string_view line);
// The key for state.SortMode: 0 exchange, 1 date, any other both joined by one space.
std::string SortKey(const TMainState& state, std::string_view line);

}  // namespace ern
