// The state that the window keeps and the core reads: the exchange register and the sort mode of
// the run. Each front end owns one.
#pragma once

#include <cstdint>

#include "exchanges/exchange_register.h"
#include "sorting/sort_modes.h"

namespace ern {

struct TMainState : TExchangeRegister {
  // The index of the mode item chosen for the run: a row of kSortModes (SortModeOf).
  std::int32_t SortMode = 0;
};

}  // namespace ern
