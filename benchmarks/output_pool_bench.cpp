// The output file pool: routing a record line whose key holds a slot of a full pool (21 slots,
// names compared without regard to case), the replacement of a slot by a key that holds none, in
// a folder that holds few or 20,000 files, and the platform calls a replacement makes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "files/fault_platform.h"
#include "files/io_error.h"
#include "sorting/output_pool.h"
#include "sorting/report_run.h"
#include "tests/support/replacement_calls.h"

namespace ern::bench {
namespace {

class NullLog : public TRunLog {
 public:
  void Append(std::string_view) override { ++Lines; }
  std::int64_t Lines = 0;
};

// A pool by `mode` over the register of `state` and a log that counts its lines, started.
struct TStartedPool {
  TStartedPool(TMainState state, int mode)
      : State(InMode(std::move(state), mode)), Pool(State, Log, nullptr) {
    Pool.Start();
  }
  static TMainState InMode(TMainState state, int mode) {
    state.SortMode = mode;
    return state;
  }
  TMainState State;
  NullLog Log;
  TOutputPool Pool;
};

// "ОТЧЕТЫ\Новые\" holding `count` files of other keys.
void LayOtherFiles(std::int64_t count) {
  WriteFile("ОТЧЕТЫ/Новые/.keep", "");
  for (std::int64_t i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "ОТЧЕТЫ/Новые/старый_%05lld.rpt", static_cast<long long>(i));
    WriteFile(name, "");
  }
}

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
  TStartedPool run(FullRegister(), 2);
  const std::vector<std::string> lines = FullPoolLines();
  for (const std::string& line : lines)
    run.Pool.RouteRecord(line);
  if (run.Pool.OutCount != TOutputPool::kSlots || run.Log.Lines != TOutputPool::kSlots) {
    state.SkipWithError("the pool is not full");
    return;
  }
  const std::string& line = lines[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state)
    run.Pool.RouteRecord(line);
  run.Pool.End();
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
  LayOtherFiles(state.range(0));
  TStartedPool run(TMainState{}, 1);
  std::mt19937 rng(13);
  std::vector<std::string> lines;
  for (int d = 0; d < 1000; ++d) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", d % 28 + 1, d / 28 % 12 + 1, 2000 + d / 336);
    lines.push_back(RecordLine(rng, date, "30000"));
  }
  // The first round creates the files.
  for (const std::string& line : lines)
    run.Pool.RouteRecord(line);
  const std::int64_t before = run.Log.Lines;
  std::size_t i = 0;
  for (auto _ : state)
    run.Pool.RouteRecord(lines[i++ % lines.size()]);
  run.Pool.End();
  state.counters["replaced"] = benchmark::Counter(static_cast<double>(run.Log.Lines - before) /
                                                  static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Replacement_Disk)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A key whose file does not exist yet: the pool creates it. The argument is the number of other
// files in "ОТЧЕТЫ\Новые\": a name that is not there is looked for without regard to case.
void BM_NewKey_Disk(benchmark::State& state) {
  TScratchFolder folder;
  LayOtherFiles(state.range(0));
  TStartedPool run(TMainState{}, 1);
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
    run.Pool.RouteRecord(line);
  }
  run.Pool.End();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewKey_Disk)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The platform calls of one slot replacement in a whole run (ern-batch's path, counted through
// the fault platform: the same on every platform). Two reports of the same 26 dates by date: every
// replacement of the second report after its first brings back a file the pool replaced in this
// run. The argument is how many files the process may hold open: 1000 lets the pool set replaced
// files aside (a replacement then makes no call), 0 makes it close each one, so that the next is
// reopened at the end the pool left it with: six calls (the slot's buffered line handed over, the
// close; the open, the file's kind, its size, the seek to its end) and no read of the output file.
// Counters: the calls of each kind per replacement (mean), the most calls of one replacement
// beside the report's own reads, and the output files' reads; the run is marked as an error
// where a replacement makes more than that.
using Op = TFaultPlatform::Op;
using test::Of;
using test::TOutputReadsPlatform;
using test::TReplacementCalls;
using test::TReplacementLog;

void BM_ReplacementCalls(benchmark::State& state) {
  const auto most_open = static_cast<std::size_t>(state.range(0));
  std::string report;
  for (int day = 1; day <= 26; ++day) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d.03.2024", day);
    report += std::string(date) + " 10:15 0042 11111 x\r\n";
  }
  TMainState s;
  s.SortMode = 1;
  test::TCallCounts per_kind{};  // over the replacements measured
  std::uint64_t most = 0;
  std::uint64_t output_reads = 0;
  std::size_t replacements = 0;
  for (auto _ : state) {
    TScratchFolder folder;
    WriteFile("ОТЧЕТЫ/Новые/.keep", "");
    WriteFile("ОТЧЕТЫ/Старые/.keep", "");
    WriteFile("ОТЧЕТЫ/a.rpt", report);
    WriteFile("ОТЧЕТЫ/b.rpt", report);
    SetRandomState(0);
    TOutputReadsPlatform platform(most_open);
    TReplacementLog log(platform);
    {
      TScopedPlatform use(platform);
      ProcessReports(s, log);
    }
    for (const TReplacementCalls& replacement : log.OfTheSecondReport()) {
      std::uint64_t beside_reads = 0;
      for (std::size_t op = 0; op < TFaultPlatform::kOpCount; ++op) {
        per_kind[op] += replacement.Calls[op];
        if (op != static_cast<std::size_t>(Op::Read))
          beside_reads += replacement.Calls[op];
      }
      output_reads += replacement.OutputReads;
      most = std::max(most, beside_reads + replacement.OutputReads);
      ++replacements;
    }
  }
  if (replacements == 0) {
    state.SkipWithError("no replacement to count");
    return;
  }
  const auto mean = [&](Op op) {
    return benchmark::Counter(static_cast<double>(Of(per_kind, op)) /
                              static_cast<double>(replacements));
  };
  for (const Op op : {Op::Write, Op::Close, Op::Open, Op::Kind, Op::Size, Op::Seek, Op::Read})
    state.counters[TFaultPlatform::OpName(op)] = mean(op);
  state.counters["most"] = static_cast<double>(most);
  state.counters["output_reads"] = static_cast<double>(output_reads);
  const std::uint64_t budget = most_open == 0 ? 6 : 0;
  if (most > budget || output_reads > 0)
    state.SkipWithError("a replacement made more platform calls than it needs");
}
BENCHMARK(BM_ReplacementCalls)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ern::bench

BENCHMARK_MAIN();
