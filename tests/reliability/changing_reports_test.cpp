// Reports that other programs change around a run: replaced under their name, written while the
// run holds them, an archive in the way or unreadable. Whatever happens, every record line of
// every archived report is in the outputs exactly once, no line of a pending report is there,
// and every report ends archived once nothing writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "files/fault_platform.h"
#include "files/io_error.h"
#include "files/texts.h"
#include "sorting/main_state.h"
#include "sorting/output_pool.h"
#include "sorting/report_run.h"
#include "tests/reliability/reliability_support.h"
#include "tests/sorting/sorting_support.h"
#include "tests/support/folder_test.h"

namespace ern::test {
namespace {

// The report the run took up first.
std::string FirstTaken(const std::vector<std::string>& log) {
  for (const std::string& line : log) {
    if (line.starts_with("----- Обработка "))
      return line.substr(std::string_view("----- Обработка ").size());
  }
  return {};
}

[[maybe_unused]] bool Contains(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

// Another program puts a new version under the name of a report (as a delivery that writes a
// temporary file and renames it into place does); false where the system refuses it.
bool ReplaceWithNewVersion(const std::string& name, const std::string& bytes) {
  WriteBytes("ОТЧЕТЫ/new.tmp", bytes);
  std::error_code error;
  std::filesystem::rename(DiskPath("ОТЧЕТЫ/new.tmp"), DiskPath("ОТЧЕТЫ/" + name), error);
  return !error;
}

std::string NewVersion(const std::string& name) {
  return "04.05.2024 replaced " + name + " 30001 line 1\r\n" + "05.05.2024 replaced " + name +
         " 30002 line 2\r\n";
}

class ChangingReports : public TFolderTestWithParam<bool> {
 protected:
  TScenario scenario_ = MixedScenario();
};

// The first report is replaced after the run read it: at the end of its read (true) or at the end
// of its batch (false). Its lines are taken back, the new version stays pending, the log says so,
// the reports after it are sorted again and archived; the next run sorts the new version. Windows
// refuses to put another file in place of one the run holds: there the delivery has to wait for
// the run, which archives the report it read, and the next run sorts the new version.
TEST_P(ChangingReports, ReportReplacedAfterItsReadIsTakenBackAndTheNewOneSortedLater) {
  const bool while_read = GetParam();
  Lay(scenario_);
  // The report under way when the hook comes is the one the listing gave first.
  TMemoryLog log;
  std::string first;
  bool replaced = false;
  const auto replace = [&] {
    first = FirstTaken(LogOf(log));
    replaced = ReplaceWithNewVersion(first, NewVersion(first));
  };
  THookedPlatform platform;
  if (while_read) {
    // The run's first read of a report's bytes: the listing and the lock read nothing.
    platform.ReadNumber = 1;
    platform.AtRead = replace;
  } else {
    platform.AtBatchEnd = replace;
  }
  const TRunOutcome run = RunOver(platform, scenario_.Mode, &log);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(run.Error, 0) << run.ErrorPath;
#ifdef _WIN32
  EXPECT_FALSE(replaced) << "Windows let another file take the place of a report held";
  std::filesystem::remove(DiskPath("ОТЧЕТЫ/new.tmp"));  // the delivery waits for its turn
  ExpectEveryLineOnce(scenario_, {.AllArchived = true, .Clean = true});
#else
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(Contains(run.Log, "Отменена обработка измененного отчета " + first));
  TScenario now = scenario_;
  for (TReportFile& report : now.Reports) {
    if (report.Name == first)
      report.Bytes = NewVersion(first);
  }
  ExpectEveryLineOnce(now, {.AllArchived = false, .Clean = true});
  EXPECT_EQ(Entries("ОТЧЕТЫ").size(), 3u) << "only the new version stays pending";
  const TRunOutcome next = RunPlain(scenario_.Mode);
  EXPECT_EQ(next.Error, 0);
  ExpectEveryLineOnce(now, {.AllArchived = true, .Clean = true});
#endif
}

INSTANTIATE_TEST_SUITE_P(When, ChangingReports, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("WhileRead")
                                             : std::string("AtTheBatchEnd");
                         });

// While the run holds a report, no other program can open it for writing (on Linux one that would
// wait for it is told so when it asks not to wait).
TEST(HeldReport, NoOtherProgramCanWriteIt) {
  TWorkFolder folder;
  const TScenario scenario = MixedScenario();
  Lay(scenario);
  THookedPlatform platform;
  bool refused = false;
  platform.AtBatchEnd = [&] {
    const std::filesystem::path report = DiskPath("ОТЧЕТЫ/a.rpt");
#ifdef _WIN32
    const HANDLE h = CreateFileW(report.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    refused = h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
    if (h != INVALID_HANDLE_VALUE)
      CloseHandle(h);
#else
    // A writer that would wait for the lease is told so at once.
    const int fd = open(report.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK);
    refused = fd < 0 && errno == EWOULDBLOCK;
    if (fd >= 0)
      close(fd);
#endif
  };
  const TRunOutcome run = RunOver(platform, scenario.Mode);
  EXPECT_EQ(run.Error, 0);
  EXPECT_TRUE(refused);
#ifdef _WIN32
  // Windows refuses the writer outright, and the report is archived.
  ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
#else
  // On Linux the writer that was turned away has broken the lease all the same: it means to
  // write, so the report is taken back, and the next run sorts it as it then is.
  EXPECT_TRUE(Contains(run.Log, "Отменена обработка измененного отчета a.rpt"));
  ExpectEveryLineOnce(scenario, {.AllArchived = false, .Clean = true});
  EXPECT_TRUE(Exists("ОТЧЕТЫ/a.rpt"));
  EXPECT_EQ(RunPlain(scenario.Mode).Error, 0);
  ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
#endif
}

// A file that takes a report's place in the archive after the report was read: the move fails
// with 183, the report stays pending without trace, and the run ends without its count line, as
// a run that does not end well does.
TEST(ArchiveInTheWay, AppearingAtTheBatchEndEndsTheRunWithoutItsCount) {
  TWorkFolder folder;
  TScenario scenario = MixedScenario();
  Lay(scenario);
  THookedPlatform platform;
  platform.AtBatchEnd = [] { WriteBytes("ОТЧЕТЫ/Старые/d.rpt", "in the way\r\n"); };
  const TRunOutcome run = RunOver(platform, scenario.Mode);
  EXPECT_EQ(run.Error, 183);
  for (const std::string& line : run.Log)
    EXPECT_FALSE(line.starts_with("Обработано файлов отчетов")) << line;
  scenario.Archived.push_back({"d.rpt", "in the way\r\n"});
  ExpectEveryLineOnce(scenario, {.AllArchived = false, .Clean = true});
  EXPECT_TRUE(Exists("ОТЧЕТЫ/d.rpt"));
}

// An archive that cannot be looked at ends the run with the look's own error, not as if a file
// stood in the way.
TEST(ArchiveInTheWay, AnUnreadableArchiveGivesItsOwnError) {
  class UnreadableArchive : public TFaultPlatform {
   public:
    WinError Identify(const std::string& path, TFileFacts* facts) override {
      if (path.starts_with(W("ОТЧЕТЫ\\Старые\\")))
        return winerr::kIoDevice;
      return TFaultPlatform::Identify(path, facts);
    }
  } platform;
  TWorkFolder folder;
  const TScenario scenario = MixedScenario();
  Lay(scenario);
  const TRunOutcome run = RunOver(platform, scenario.Mode);
  EXPECT_EQ(run.Error, IoCode(winerr::kIoDevice));
  EXPECT_TRUE(run.ErrorPath.starts_with("ОТЧЕТЫ\\Старые\\")) << run.ErrorPath;
  ExpectEveryLineOnce(scenario, {.AllArchived = false, .Clean = true});
}

}  // namespace
}  // namespace ern::test
