// The state that the front ends own and the core reads: the exchange register and the sort mode.
#pragma once

#include <array>
#include <cstdint>

#include "exchanges/pasport.h"

namespace ern {

struct TMainState {
  static constexpr int kMaxExchanges = 101;

  std::array<TPasport, kMaxExchanges> Exchanges{};  // entries 0..ExchangeCount-1 are valid
  std::int32_t ExchangeCount = 0;                   // 0..101
  std::int32_t SortMode = 0;                        // 0 by exchange, 1 by call date, else both
};

}  // namespace ern
