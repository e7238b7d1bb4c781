// The exchange discovery of a working folder with 101 exchange folders (each with its
// passport) and the report folder beside them: listing, reading and validating every passport.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "exchanges/discovery.h"

namespace ern::bench {
namespace {

class NullLog : public TRunLog {
 public:
  void Append(std::string_view) override {}
};

void BM_FindExchanges(benchmark::State& state) {
  TScratchFolder folder;
  const auto exchanges = state.range(0);
  for (std::int64_t i = 0; i < exchanges; ++i) {
    const bool large = i % 2 == 1;
    std::string passport = W("[АТС]\r\nSite=Пункт ") + std::to_string(i + 1) + "\r\n";
    passport += large ? "Cell=200\r\n" : "Cell=100\r\n";
    passport += "Number1=" + std::to_string(30000 + 2 * i) + "\r\n";
    passport += "Number2=" + (large ? std::to_string(30001 + 2 * i) : std::string()) + "\r\n";
    WriteFile("АТС_" + std::to_string(i + 1) + "/pasport.dat", passport);
  }
  WriteFile("ОТЧЕТЫ/Новые/.keep", "");
  TMainState s;
  NullLog log;
  for (auto _ : state) {
    FindExchanges(s, log);
    if (s.ExchangeCount != exchanges) {
      state.SkipWithError("not every exchange was registered");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * exchanges);
}
BENCHMARK(BM_FindExchanges)->Arg(101)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ern::bench

BENCHMARK_MAIN();
