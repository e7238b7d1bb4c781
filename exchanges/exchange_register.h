// The exchange register: the valid exchanges that the discovery found, read by the sort keys.
#pragma once

#include <array>
#include <cstdint>

#include "exchanges/pasport.h"

namespace ern {

struct TExchangeRegister {
  static constexpr int kMaxExchanges = 101;

  std::array<TPasport, kMaxExchanges> Exchanges{};  // entries 0..ExchangeCount-1 are valid
  std::int32_t ExchangeCount = 0;                   // 0..101
};

}  // namespace ern
