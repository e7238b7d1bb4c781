// What a slot replacement does to the files, seen in the platform calls it makes (counted through
// the fault platform: the same on every platform, since the pool and the text files make them).
// Only what the calls show of the behaviour is checked here: a file set aside is kept open, so
// that it comes back as the very file with its buffer; where nothing may be set aside, the
// replaced file is closed before the new key's is opened. How few calls a reopening takes is a
// matter of speed: BM_ReplacementCalls (benchmarks/output_pool_bench.cpp) reports it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/fault_platform.h"
#include "sorting/pseudo_random.h"
#include "sorting/report_run.h"
#include "tests/sorting/sorting_support.h"
#include "tests/support/replacement_calls.h"

namespace ern::test {
namespace {

using Op = TFaultPlatform::Op;

std::string Date(int day) {
  return (day < 10 ? "0" : "") + std::to_string(day) + ".03.2024";
}

// Two reports of the same 26 dates: the second one meets files that the first one left, and
// every replacement in it brings back a file that the pool itself replaced in this run. Gives
// the platform's calls at each replacement of the second report after its first (which reads
// the report ahead), and the reads of output files at each. The process may hold most_open files
// open.
std::vector<TReplacementCalls> RunTwoReports(std::size_t most_open) {
  TWorkFolder folder;
  MakeReportFolders();
  std::vector<std::string> lines;
  for (int day = 1; day <= 26; ++day)
    lines.push_back(Rec(Date(day), "11111", " x"));
  WriteBytes(Pending("a.rpt"), FileOf(lines));
  WriteBytes(Pending("b.rpt"), FileOf(lines));
  SetRandomState(0);
  TOutputReadsPlatform faults(most_open);
  TMemoryLog log;
  TReplacementLog replacements(faults, &log);
  {
    TScopedPlatform use(faults);
    ProcessReports(Register({}, 1), replacements);
  }
  EXPECT_EQ(log.Lines.back(), W("Обработано файлов отчетов: 2"));
  const std::vector<TReplacementCalls> second = replacements.OfTheSecondReport();
  EXPECT_GT(second.size(), 1u);
  return second;
}

std::uint64_t All(const TCallCounts& calls) {
  std::uint64_t all = 0;
  for (const std::uint64_t n : calls)
    all += n;
  return all;
}

// Runs the two reports and holds each replacement of the second one after its first to check.
void ForEachReplacement(std::size_t most_open,
                        const std::function<void(const TReplacementCalls&)>& check) {
  const std::vector<TReplacementCalls> second = RunTwoReports(most_open);
  ASSERT_FALSE(second.empty());
  for (std::size_t i = 0; i < second.size(); ++i) {
    SCOPED_TRACE("replacement " + std::to_string(i));
    check(second[i]);
  }
}

// Set aside means kept open: the file that comes back to a slot is the very file the pool set
// aside, with its buffer, never closed, opened again or read in between (so nothing another
// program put under its name meanwhile can take its place). That shows as no platform call at
// all, neither for setting the slot's file aside nor for bringing the new key's file back.
TEST(PlatformCalls, AReplacedFileSetAsideComesBackWithoutACall) {
  ForEachReplacement(1000, [](const TReplacementCalls& replacement) {
    // The report itself is read 128 bytes at a time, some lines apart; nothing else.
    EXPECT_LE(Of(replacement.Calls, Op::Read), 1u);
    EXPECT_EQ(All(replacement.Calls), Of(replacement.Calls, Op::Read));
    EXPECT_EQ(replacement.OutputReads, 0u);
  });
}

// A process that may hold few files open: nothing is set aside, and every replacement is what
// the slot policy says, the replaced slot's file closed (its buffered line handed over) and the
// new key's opened, one of each; the pool holds no more files open than the 21 slots.
TEST(PlatformCalls, WithoutRoomAReplacementClosesOneFileAndOpensOne) {
  ForEachReplacement(0, [](const TReplacementCalls& replacement) {
    EXPECT_EQ(Of(replacement.Calls, Op::Close), 1u);
    EXPECT_EQ(Of(replacement.Calls, Op::Open), 1u);
  });
}

}  // namespace
}  // namespace ern::test
