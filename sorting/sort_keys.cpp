#include "sorting/sort_keys.h"

#include <algorithm>

#include "files/texts.h"

namespace ern {

namespace {

// Column 23, counted from 0.
constexpr std::size_t kNumberColumn = 22;
constexpr std::size_t kNumberWidth = 5;

// Only the first occurrence counts: a number that also stands earlier in the line does not
// match, however often it follows at column 23.
bool FirstAtNumberColumn(std::string_view line, const std::string& number) {
  return !number.empty() && line.find(number) == kNumberColumn;
}

}  // namespace

std::string ExchangeKey(const TMainState& state, std::string_view line) {
  const int count = std::clamp(state.ExchangeCount, 0, TMainState::kMaxExchanges);
  for (int i = 0; i < count; ++i) {
    const TPasport& exchange = state.Exchanges[static_cast<std::size_t>(i)];
    if (FirstAtNumberColumn(line, exchange.Number1) || FirstAtNumberColumn(line, exchange.Number2))
      return exchange.Site;
  }
  std::string key("АТС "_w);
  if (line.size() > kNumberColumn)
    key.append(line.substr(kNumberColumn, kNumberWidth));
  return key;
}

std::string DateKey(std::string_view line) {
  return std::string(line.substr(0, 10));
}

std::string SortKey(const TMainState& state, std::string_view line) {
  switch (state.SortMode) {
    case 0:
      return ExchangeKey(state, line);
    case 1:
      return DateKey(line);
    default:
      return ExchangeKey(state, line) + ' ' + DateKey(line);
  }
}

}  // namespace ern
