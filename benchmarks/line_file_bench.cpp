// Reading and writing text lines through the 128-byte buffer of LineFile, and the record filter
// of the report run. "Disk" runs over a file in the page cache (one system call per 128 bytes);
// "Memory" over a platform without system calls, which leaves the line handling's own work.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "files/line_file.h"

namespace ern::bench {
namespace {

constexpr std::size_t kReportSize = 4 << 20;

const std::vector<std::string>& Hundreds() {
  static const std::vector<std::string> h{"30000", "30001", "30100", "99000"};
  return h;
}

// The loop of the report run: the end test before every line, then the line.
std::size_t ReadAll(const std::string& path) {
  LineFile file;
  file.OpenRead(path);
  std::size_t lines = 0;
  while (!file.AtEnd()) {
    const std::string line = file.ReadLine();
    benchmark::DoNotOptimize(line.data());
    ++lines;
  }
  file.CloseFile();
  return lines;
}

// The same with one string for every line, as the report run reads.
std::size_t ReadAllInto(const std::string& path) {
  LineFile file;
  file.OpenRead(path);
  std::size_t lines = 0;
  std::string line;
  while (!file.AtEnd()) {
    file.ReadLine(&line);
    benchmark::DoNotOptimize(line.data());
    ++lines;
  }
  file.CloseFile();
  return lines;
}

// Reads "report.rpt", of `size` bytes, with read_all at every iteration.
void ReadLines(benchmark::State& state, std::size_t size,
               std::size_t (*read_all)(const std::string&)) {
  std::size_t lines = 0;
  for (auto _ : state)
    lines = read_all("report.rpt");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
}

void BM_ReadLines_Disk(benchmark::State& state) {
  TScratchFolder folder;
  const std::string bytes = ReportBytes(kReportSize, Hundreds());
  WriteFile("report.rpt", bytes);
  ReadLines(state, bytes.size(), ReadAll);
}
BENCHMARK(BM_ReadLines_Disk)->Unit(benchmark::kMillisecond);

// The same over the platform without system calls.
void ReadLinesInMemory(benchmark::State& state, std::size_t (*read_all)(const std::string&)) {
  TMemoryPlatform platform;
  const std::string& bytes = platform.Files["report.rpt"] = ReportBytes(kReportSize, Hundreds());
  TScopedPlatform scoped(platform);
  ReadLines(state, bytes.size(), read_all);
}

void BM_ReadLines_Memory(benchmark::State& state) {
  ReadLinesInMemory(state, ReadAll);
}
BENCHMARK(BM_ReadLines_Memory)->Unit(benchmark::kMillisecond);

void BM_ReadLinesInto_Memory(benchmark::State& state) {
  ReadLinesInMemory(state, ReadAllInto);
}
BENCHMARK(BM_ReadLinesInto_Memory)->Unit(benchmark::kMillisecond);

// The record filter as the report run applies it to every line.
bool IsRecordLine(std::string_view line) {
  return line.size() >= 27 && line[2] == '.' && line[5] == '.';
}

void BM_RecordFilter(benchmark::State& state) {
  const std::string bytes = ReportBytes(1 << 20, Hundreds());
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  std::size_t records = 0;
  for (auto _ : state) {
    for (const std::string& line : lines)
      records += IsRecordLine(line) ? 1 : 0;
    benchmark::DoNotOptimize(records);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_RecordFilter);

std::vector<std::string> SomeLines() {
  std::mt19937 rng(3);
  std::vector<std::string> lines;
  for (int i = 0; i < 1000; ++i)
    lines.push_back(RecordLine(rng, "01.03.2024", "30000"));
  return lines;
}

// One WriteLine per iteration into a file that stays open: a write call per 128 bytes.
void WriteLines(benchmark::State& state) {
  const std::vector<std::string> lines = SomeLines();
  LineFile file;
  file.OpenNew("out.rpt");
  std::size_t i = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const std::string& line = lines[i++ % lines.size()];
    // Emptied now and then, so that the file stays small; rare enough to cost nothing.
    if (i % 100000 == 0) {
      state.PauseTiming();
      file.OpenNew("out.rpt");
      state.ResumeTiming();
    }
    file.WriteLine(line);
    bytes += static_cast<std::int64_t>(line.size() + 2);
  }
  file.CloseFile();
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations());
}

void BM_WriteLine_Disk(benchmark::State& state) {
  TScratchFolder folder;
  WriteLines(state);
}
BENCHMARK(BM_WriteLine_Disk);

void BM_WriteLine_Memory(benchmark::State& state) {
  TMemoryPlatform platform;
  TScopedPlatform scoped(platform);
  WriteLines(state);
}
BENCHMARK(BM_WriteLine_Memory);

}  // namespace
}  // namespace ern::bench

BENCHMARK_MAIN();
