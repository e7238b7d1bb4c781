// What a slot replacement does to the files, seen in the platform calls it makes (counted through
// the fault platform: the same on every platform, since the pool and the text files make them).
// Only what the calls show of the behaviour is checked here: a file set aside is kept open, so
// that it comes back as the very file with its buffer; where nothing may be set aside, the
// replaced file is closed before the new key's is opened. How few calls a reopening takes is a
// matter of speed: BM_ReplacementCalls (benchmarks/output_pool_bench.cpp) reports it.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "files/fault_platform.h"
#include "sorting/pseudo_random.h"
#include "sorting/report_run.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

using Op = TFaultPlatform::Op;
using Counts = std::array<std::uint64_t, TFaultPlatform::kOpCount>;

// Counts besides: the reads of output files (those opened with write access). Says that the
// process may hold most_open files open.
class OutputReads : public TFaultPlatform {
 public:
  explicit OutputReads(std::size_t most_open) : most_open_(most_open) {}
  std::size_t MostOpenFiles() override { return most_open_; }
  WinError Open(const std::string& path, TFileAccess access, TFileCreation creation,
                Handle* out) override {
    const WinError e = TFaultPlatform::Open(path, access, creation, out);
    if (e == 0 && (access == TFileAccess::Write || access == TFileAccess::ReadWrite))
      outputs_.insert(*out);
    return e;
  }
  WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) override {
    Reads += outputs_.count(h);
    return TFaultPlatform::Read(h, buf, size, got);
  }
  WinError Close(Handle h) override {
    outputs_.erase(h);
    return TFaultPlatform::Close(h);
  }
  std::uint64_t Reads = 0;

 private:
  std::size_t most_open_;
  std::set<Handle> outputs_;
};

// A log that notes the platform's counts at every replacement.
class CountingLog : public TMemoryLog {
 public:
  explicit CountingLog(const OutputReads& faults) : faults_(faults) {}
  void Append(std::string_view line) override {
    TMemoryLog::Append(line);
    if (U(line).rfind("Заменен ", 0) != 0)
      return;
    Counts now{};
    for (std::size_t op = 0; op < TFaultPlatform::kOpCount; ++op)
      now[op] = faults_.Calls(static_cast<Op>(op));
    AtReplacement.push_back(now);
    OutputReadsAt.push_back(faults_.Reads);
  }
  std::vector<Counts> AtReplacement;
  std::vector<std::uint64_t> OutputReadsAt;

 private:
  const OutputReads& faults_;
};

std::string Date(int day) {
  return (day < 10 ? "0" : "") + std::to_string(day) + ".03.2024";
}

// Two reports of the same 26 dates: the second one meets files that the first one left, and
// every replacement in it brings back a file that the pool itself replaced in this run. Gives
// the platform's counts at each replacement of the second report after its first (which reads
// the report ahead), and the reads of output files at each.
struct SecondReport {
  std::vector<Counts> Calls;  // the calls since the replacement before
  std::vector<std::uint64_t> OutputReads;
};

SecondReport RunTwoReports(std::size_t most_open) {
  TWorkFolder folder;
  MakeReportFolders();
  std::vector<std::string> lines;
  for (int day = 1; day <= 26; ++day)
    lines.push_back(Rec(Date(day), "11111", " x"));
  WriteBytes(Pending("a.rpt"), FileOf(lines));
  WriteBytes(Pending("b.rpt"), FileOf(lines));
  SetRandomState(0);
  OutputReads faults(most_open);
  CountingLog log(faults);
  {
    TScopedPlatform use(faults);
    ProcessReports(Register({}, 1), log);
  }
  EXPECT_EQ(log.Lines.back(), W("Обработано файлов отчетов: 2"));
  const std::size_t first = log.AtReplacement.size() / 2 + 1;
  EXPECT_GT(log.AtReplacement.size(), first + 2);
  SecondReport second;
  for (std::size_t i = first + 1; i < log.AtReplacement.size(); ++i) {
    Counts calls{};
    for (std::size_t op = 0; op < TFaultPlatform::kOpCount; ++op)
      calls[op] = log.AtReplacement[i][op] - log.AtReplacement[i - 1][op];
    second.Calls.push_back(calls);
    second.OutputReads.push_back(log.OutputReadsAt[i] - log.OutputReadsAt[i - 1]);
  }
  return second;
}

std::uint64_t Of(const Counts& calls, Op op) {
  return calls[static_cast<std::size_t>(op)];
}

std::uint64_t All(const Counts& calls) {
  std::uint64_t all = 0;
  for (const std::uint64_t n : calls)
    all += n;
  return all;
}

// Set aside means kept open: the file that comes back to a slot is the very file the pool set
// aside, with its buffer, never closed, opened again or read in between (so nothing another
// program put under its name meanwhile can take its place). That shows as no platform call at
// all, neither for setting the slot's file aside nor for bringing the new key's file back.
TEST(PlatformCalls, AReplacedFileSetAsideComesBackWithoutACall) {
  const SecondReport second = RunTwoReports(1000);
  ASSERT_FALSE(second.Calls.empty());
  for (std::size_t i = 0; i < second.Calls.size(); ++i) {
    SCOPED_TRACE("replacement " + std::to_string(i));
    // The report itself is read 128 bytes at a time, some lines apart; nothing else.
    EXPECT_LE(Of(second.Calls[i], Op::Read), 1u);
    EXPECT_EQ(All(second.Calls[i]), Of(second.Calls[i], Op::Read));
    EXPECT_EQ(second.OutputReads[i], 0u);
  }
}

// A process that may hold few files open: nothing is set aside, and every replacement is what
// the slot policy says, the replaced slot's file closed (its buffered line handed over) and the
// new key's opened, one of each; the pool holds no more files open than the 21 slots.
TEST(PlatformCalls, WithoutRoomAReplacementClosesOneFileAndOpensOne) {
  const SecondReport second = RunTwoReports(0);
  ASSERT_FALSE(second.Calls.empty());
  for (std::size_t i = 0; i < second.Calls.size(); ++i) {
    SCOPED_TRACE("replacement " + std::to_string(i));
    EXPECT_EQ(Of(second.Calls[i], Op::Close), 1u);
    EXPECT_EQ(Of(second.Calls[i], Op::Open), 1u);
  }
}

}  // namespace
}  // namespace ern::test
