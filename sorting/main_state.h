// The state that the window keeps and the core reads: the exchange register and the sort mode of
// the run. Each front end owns one.
#pragma once

#include <cstdint>

#include "exchanges/exchange_register.h"

namespace ern {

// The sort modes, as the items of the mode group number them.
enum class TSortMode : std::int32_t {
  ByExchange = 0,
  ByDate = 1,
  ByBoth = 2,
};

// The mode a SortMode value stands for: 0 and 1 are theirs, any other value sorts by both.
constexpr TSortMode SortModeOf(std::int32_t value) {
  return value == 0 ? TSortMode::ByExchange : value == 1 ? TSortMode::ByDate : TSortMode::ByBoth;
}

struct TMainState : TExchangeRegister {
  std::int32_t SortMode = 0;  // the index of the mode item chosen for the run (TSortMode)
};

}  // namespace ern
