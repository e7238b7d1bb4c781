// The output file pool: routing a record line whose key holds a slot of a full pool (21 slots,
// names compared without regard to case), and the replacement of a slot by a key that holds
// none, in a folder that holds few or 20,000 files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "files/io_error.h"
#include "sorting/output_pool.h"

namespace ern::bench {
namespace {

class NullLog : public TRunLog {
 public:
  void Append(std::string_view) override { ++Lines; }
  std::int64_t Lines = 0;
};

// The first seven exchanges of the register (so that finding the exchange costs little) and
// three dates: 21 keys in the mode by both, which differ only towards their ends.
std::vector<std::string> FullPoolLines() {
  std::mt19937 rng(11);
  std::vector<std::string> lines;
  const char* dates[] = {"01.03.2024", "02.03.2024", "03.03.2024"};
  for (int e = 0; e < 7; ++e) {
    for (const char* date : dates)
      lines.push_back(RecordLine(rng, date, std::to_string(30000 + 2 * e)));
  }
  return lines;
}

// A line routed to the slot given by the argument (0 or 20) of a full pool: the key, the lookup
// over the slots before it, and WriteLine. "Memory" leaves out the system calls.
void RouteToSlot(benchmark::State& state) {
  TMainState s = FullRegister();
  s.SortMode = 2;
  NullLog log;
  TOutputPool pool(s, log, nullptr);
  pool.Start();
  const std::vector<std::string> lines = FullPoolLines();
  for (const std::string& line : lines)
    pool.RouteRecord(line);
  if (pool.OutCount != TOutputPool::kSlots || log.Lines != TOutputPool::kSlots) {
    state.SkipWithError("the pool is not full");
    return;
  }
  const std::string& line = lines[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state)
    pool.RouteRecord(line);
  pool.End();
  state.SetItemsProcessed(state.iterations());
}

void BM_RouteToSlot_Memory(benchmark::State& state) {
  TMemoryPlatform platform;
  TScopedPlatform scoped(platform);
  RouteToSlot(state);
}
BENCHMARK(BM_RouteToSlot_Memory)->Arg(0)->Arg(20);

void BM_RouteToSlot_Disk(benchmark::State& state) {
  TScratchFolder folder;
  WriteFile("ОТЧЕТЫ/Новые/.keep", "");
  RouteToSlot(state);
}
BENCHMARK(BM_RouteToSlot_Disk)->Arg(20);

// A slot replacement on disk: keys taken in turn from 1000 call dates, so that nearly every
// line finds no slot; after the first round each key's file exists and is appended to. The
// argument is the number of other files in "ОТЧЕТЫ\Новые\".
void BM_Replacement_Disk(benchmark::State& state) {
  TScratchFolder folder;
  WriteFile("ОТЧЕТЫ/Новые/.keep", "");
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "ОТЧЕТЫ/Новые/старый_%05lld.rpt", static_cast<long long>(i));
    WriteFile(name, "");
  }
  TMainState s;
  s.SortMode = 1;
  NullLog log;
  TOutputPool pool(s, log, nullptr);
  pool.Start();
  std::mt19937 rng(13);
  std::vector<std::string> lines;
  for (int d = 0; d < 1000; ++d) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", d % 28 + 1, d / 28 % 12 + 1, 2000 + d / 336);
    lines.push_back(RecordLine(rng, date, "30000"));
  }
  // The first round creates the files.
  for (const std::string& line : lines)
    pool.RouteRecord(line);
  const std::int64_t before = log.Lines;
  std::size_t i = 0;
  for (auto _ : state)
    pool.RouteRecord(lines[i++ % lines.size()]);
  pool.End();
  state.counters["replaced"] = benchmark::Counter(static_cast<double>(log.Lines - before) /
                                                  static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Replacement_Disk)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A key whose file does not exist yet: the pool creates it. The argument is the number of other
// files in "ОТЧЕТЫ\Новые\": a name that is not there is looked for without regard to case.
void BM_NewKey_Disk(benchmark::State& state) {
  TScratchFolder folder;
  WriteFile("ОТЧЕТЫ/Новые/.keep", "");
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "ОТЧЕТЫ/Новые/старый_%05lld.rpt", static_cast<long long>(i));
    WriteFile(name, "");
  }
  TMainState s;
  s.SortMode = 1;
  NullLog log;
  TOutputPool pool(s, log, nullptr);
  pool.Start();
  std::mt19937 rng(17);
  std::string line = RecordLine(rng, "00.00.0000", "30000");
  long long n = 0;
  for (auto _ : state) {
    // A key never met before: ten characters, "." at columns 3 and 6.
    char key[16];
    std::snprintf(key, sizeof key, "%02lld.%02lld.%04lld", n / 1000000 % 100, n / 10000 % 100,
                  n % 10000);
    ++n;
    line.replace(0, 10, key);
    pool.RouteRecord(line);
  }
  pool.End();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewKey_Disk)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ern::bench

BENCHMARK_MAIN();
