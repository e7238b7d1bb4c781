// What a slot replacement costs in platform calls, counted through the fault platform: the same
// on every platform, since the pool and the text files make the calls.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "files/fault_platform.h"
#include "sorting/output_pool.h"
#include "sorting/report_run.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

using Op = TFaultPlatform::Op;
using Counts = std::array<std::uint64_t, TFaultPlatform::kOpCount>;

// Counts besides: the reads of output files (those opened with write access).
class OutputReads : public TFaultPlatform {
 public:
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
// every replacement in it reopens a file that the pool itself closed in this run.
TEST(PlatformCalls, AReplacementReopensAFileItClosedWithSixCalls) {
  TWorkFolder folder;
  MakeReportFolders();
  std::vector<std::string> lines;
  for (int day = 1; day <= 26; ++day)
    lines.push_back(Rec(Date(day), "11111", " x"));
  WriteBytes(Pending("a.rpt"), FileOf(lines));
  WriteBytes(Pending("b.rpt"), FileOf(lines));
  SetRandomState(0);
  OutputReads faults;
  CountingLog log(faults);
  {
    TScopedPlatform use(faults);
    ProcessReports(Register({}, 1), log);
  }
  ASSERT_EQ(log.Lines.back(), W("Обработано файлов отчетов: 2"));
  // The replacements of the second report, after its first (which reads the report ahead).
  const std::size_t first = log.AtReplacement.size() / 2 + 1;
  ASSERT_GT(log.AtReplacement.size(), first + 2);
  for (std::size_t i = first + 1; i < log.AtReplacement.size(); ++i) {
    SCOPED_TRACE("replacement " + std::to_string(i));
    const Counts& before = log.AtReplacement[i - 1];
    const Counts& after = log.AtReplacement[i];
    const auto calls = [&](Op op) {
      return after[static_cast<std::size_t>(op)] - before[static_cast<std::size_t>(op)];
    };
    // The slot's buffered line handed over and the file closed; the next one opened at its end:
    // its size as the pool left it, so its last block is not read again.
    EXPECT_LE(calls(Op::Write), 1u);
    EXPECT_EQ(calls(Op::Close), 1u);
    EXPECT_EQ(calls(Op::Open), 1u);
    EXPECT_EQ(calls(Op::Kind), 1u);
    EXPECT_EQ(calls(Op::Size), 1u);
    EXPECT_EQ(calls(Op::Seek), 1u);
    // The report itself is read 128 bytes at a time, some lines apart; no output file is read.
    EXPECT_LE(calls(Op::Read), 1u);
    EXPECT_EQ(log.OutputReadsAt[i], log.OutputReadsAt[i - 1]);
    std::uint64_t others = 0;
    for (std::size_t op = 0; op < TFaultPlatform::kOpCount; ++op)
      others += after[op] - before[op];
    others -= calls(Op::Write) + calls(Op::Close) + calls(Op::Open) + calls(Op::Kind) +
              calls(Op::Size) + calls(Op::Seek) + calls(Op::Read);
    EXPECT_EQ(others, 0u);
  }
}

}  // namespace
}  // namespace ern::test
