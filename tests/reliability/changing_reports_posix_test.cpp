// Reports that other programs write around a run, on Linux: a writer holding a report open, a
// writer that comes while the run holds it, a report growing where no lease can be had, a pipe
// named like a report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/fault_platform.h"
#include "files/io_error.h"
#include "files/posix/posix_platform.h"
#include "sorting/main_state.h"
#include "sorting/output_pool.h"
#include "sorting/report_run.h"
#include "tests/reliability/child_posix.h"
#include "tests/reliability/reliability_support.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

bool Contains(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

std::string AddedLine(const std::string& tag) {
  return "09.09.2024 added by " + tag + " 40001 line\r\n";
}

// Whether the system shows a lease under break: a writer waits for the run to let the file go.
bool LeaseBreaking() {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("LEASE") != std::string::npos && line.find("BREAKING") != std::string::npos)
      return true;
  }
  return false;
}

// A program that holds a report open for writing while the run starts (a copy or a transfer
// still writing it): the run ends at it with a sharing violation, the report stays pending
// without trace, and once the writer is done the next run sorts it whole.
TEST(ReportBeingWritten, EndsTheRunAtItAndIsSortedOnceTheWriterIsDone) {
  TWorkFolder folder;
  TScenario scenario = MixedScenario();
  Lay(scenario);
  const int writer = open(DiskPath("ОТЧЕТЫ/b.rpt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  const TRunOutcome run = RunPlain(scenario.Mode);
  EXPECT_EQ(run.Error, 32);
  EXPECT_EQ(run.ErrorPath, "ОТЧЕТЫ\\b.rpt");
  ExpectEveryLineOnce(scenario, {.AllArchived = false, .Clean = true});
  EXPECT_TRUE(Exists("ОТЧЕТЫ/b.rpt"));
  const std::string added = AddedLine("the writer");
  ASSERT_EQ(write(writer, added.data(), added.size()), static_cast<ssize_t>(added.size()));
  close(writer);
  for (TReportFile& report : scenario.Reports) {
    if (report.Name == "b.rpt")
      report.Bytes += added;
  }
  const TRunOutcome next = RunPlain(scenario.Mode);
  EXPECT_EQ(next.Error, 0) << next.ErrorPath;
  ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
}

// A program that opens a report for writing while the run holds it waits for the run to let it
// go: the run sees the broken lease, takes the report back and says so, the writer then writes,
// and the next run sorts the report with what it added.
TEST(WriterThatComes, WaitsAndItsReportIsTakenBack) {
  TWorkFolder folder;
  TScenario scenario = MixedScenario();
  Lay(scenario);
  const std::string added = AddedLine("a late writer");
  std::optional<TChild> writer;
  THookedPlatform platform;
  platform.AtBatchEnd = [&] {
    writer.emplace("/bin/sh",
                   std::vector<std::string>{"-c", "printf '%s' \"$0\" >> ОТЧЕТЫ/d.rpt", added});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!LeaseBreaking() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  const TRunOutcome run = RunOver(platform, scenario.Mode);
  ASSERT_TRUE(writer.has_value());
  EXPECT_EQ(writer->Wait(), 0) << writer->Err();
  EXPECT_EQ(run.Error, 0) << run.ErrorPath;
  EXPECT_TRUE(Contains(run.Log, "Отменена обработка измененного отчета d.rpt"));
  for (TReportFile& report : scenario.Reports) {
    if (report.Name == "d.rpt")
      report.Bytes += added;
  }
  ExpectEveryLineOnce(scenario, {.AllArchived = false, .Clean = true});
  EXPECT_TRUE(Exists("ОТЧЕТЫ/d.rpt"));
  EXPECT_EQ(RunPlain(scenario.Mode).Error, 0);
  ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
}

// Where no lease can be had (another owner's report, a file system without leases) a report that
// grows while it is read shows in its size and time: it is taken back, and sorted whole later.
TEST(ReportGrowingWithoutALease, IsTakenBackOnceRead) {
  TWorkFolder folder;
  TScenario scenario = MixedScenario();
  Lay(scenario);
  TPosixPlatform unleased({.leases = false});
  THookedPlatform platform(unleased);
  const std::string added = AddedLine("a writer beside the run");
  platform.ReadNumber = 2;
  platform.AtRead = [&] {
    // The report being read is the one whose handle is open: every pending report grows, so
    // that whichever it is has changed.
    for (TReportFile& report : scenario.Reports) {
      std::ofstream(DiskPath("ОТЧЕТЫ/" + report.Name), std::ios::binary | std::ios::app) << added;
      report.Bytes += added;
    }
  };
  const TRunOutcome run = RunOver(platform, scenario.Mode);
  EXPECT_EQ(run.Error, 0) << run.ErrorPath;
  int taken_back = 0;
  for (const std::string& line : run.Log)
    taken_back += line.starts_with("Отменена обработка измененного отчета ") ? 1 : 0;
  EXPECT_EQ(taken_back, 1);
  ExpectEveryLineOnce(scenario, {.AllArchived = false, .Clean = true});
  EXPECT_EQ(RunPlain(scenario.Mode).Error, 0);
  ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
}

// A pipe named like a report is refused before a byte is read from it: its data stays in the
// pipe, and the run says what it met.
TEST(ReportThatIsNoFile, APipeIsRefusedAndNothingIsReadFromIt) {
  TWorkFolder folder;
  MakeFolders("ОТЧЕТЫ/Новые");
  MakeFolders("ОТЧЕТЫ/Старые");
  ASSERT_EQ(mkfifo(DiskPath("ОТЧЕТЫ/pipe.rpt").c_str(), 0666), 0);
  // The test holds both ends: what it writes stays until someone reads it.
  const int end = open(DiskPath("ОТЧЕТЫ/pipe.rpt").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(end, 0);
  std::string lines;
  for (int i = 0; i < 100; ++i)
    lines += "01.02.2024 line " + std::to_string(i) + "     5000" + std::to_string(i % 10) + "\r\n";
  ASSERT_EQ(write(end, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  const TRunOutcome run = RunPlain(1);
  EXPECT_EQ(run.Error, 222);
  EXPECT_EQ(run.ErrorPath, "ОТЧЕТЫ\\pipe.rpt");
  EXPECT_TRUE(Entries("ОТЧЕТЫ/Новые").empty());
  EXPECT_TRUE(Entries("ОТЧЕТЫ/Старые").empty());
  std::string left(lines.size() + 1, '\0');
  EXPECT_EQ(read(end, left.data(), left.size()), static_cast<ssize_t>(lines.size()));
  close(end);
}

}  // namespace
}  // namespace ern::test
