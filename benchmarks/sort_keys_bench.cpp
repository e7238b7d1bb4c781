// The sort key of a record line with a full register of 101 exchanges: a line of the first
// exchange (one number tried), of the last one (201 numbers tried) and of no exchange (all 202
// tried, then the fallback key "АТС " and columns 23-27). ExchangeKey and SortKey take the
// register as it is; TKeySearch, which the pool uses, prepares it once per run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "sorting/sort_keys.h"

namespace ern::bench {
namespace {

const TMainState& Register() {
  static const TMainState state = FullRegister();
  return state;
}

std::string LineOf(std::string_view hundred) {
  std::mt19937 rng(5);
  return RecordLine(rng, "01.03.2024", hundred);
}

void BM_ExchangeKey(benchmark::State& state, std::string hundred) {
  const std::string line = LineOf(hundred);
  for (auto _ : state) {
    std::string key = ExchangeKey(Register(), line);
    benchmark::DoNotOptimize(key.data());
  }
  state.SetItemsProcessed(state.iterations());
}
// Exchange 0, Number1.
BENCHMARK_CAPTURE(BM_ExchangeKey, early, std::string("30000"));
// Exchange 100, Number1: after 200 numbers that do not match.
BENCHMARK_CAPTURE(BM_ExchangeKey, late, std::string("30200"));
// No exchange: every number tried.
BENCHMARK_CAPTURE(BM_ExchangeKey, fallback, std::string("99000"));

void BM_SortKey(benchmark::State& state, int mode) {
  TMainState s = Register();
  s.SortMode = mode;
  const std::string line = LineOf("30200");
  for (auto _ : state) {
    std::string key = SortKey(s, line);
    benchmark::DoNotOptimize(key.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_SortKey, exchange_late, 0);
BENCHMARK_CAPTURE(BM_SortKey, date, 1);
BENCHMARK_CAPTURE(BM_SortKey, both_late, 2);

// The same keys as the pool makes them for the lines of a run: the register prepared once, the
// key written into a string that serves every line.
void BM_KeySearch(benchmark::State& state, int mode, std::string hundred) {
  TMainState s = Register();
  s.SortMode = mode;
  const TKeySearch search(s);
  const std::string line = LineOf(hundred);
  std::string key;
  for (auto _ : state) {
    search.SortKeyInto(line, &key);
    benchmark::DoNotOptimize(key.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_KeySearch, exchange_early, 0, std::string("30000"));
BENCHMARK_CAPTURE(BM_KeySearch, exchange_late, 0, std::string("30200"));
BENCHMARK_CAPTURE(BM_KeySearch, exchange_fallback, 0, std::string("99000"));
BENCHMARK_CAPTURE(BM_KeySearch, both_late, 2, std::string("30200"));

}  // namespace
}  // namespace ern::bench

BENCHMARK_MAIN();
