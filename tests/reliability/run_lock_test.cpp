// One run at a time in a working folder: a second run does not wait, routes nothing and ends
// with a clear error; between runs nothing is held.
#include "sorting/run_lock.h"

#include <gtest/gtest.h>

#include "files/io_error.h"
#include "files/texts.h"
#include "sorting/report_run.h"
#include "sorting/start_up.h"
#include "tests/reliability/laid_scenario.h"
#include "tests/reliability/reliability_support.h"

namespace ern::test {
namespace {

class RunLock : public TLaidScenario {
 protected:
  TMainState state_;
  TMemoryLog log_;
};

TEST_F(RunLock, SecondRunRoutesNothingAndSaysWhy) {
  TRunLock other;
  ASSERT_EQ(other.Take(), TRunLock::Outcome::Held);
  state_.SortMode = scenario_.Mode;
  try {
    ProcessReports(state_, log_);
    ADD_FAILURE() << "no RunBusyError";
  } catch (const RunBusyError& e) {
    EXPECT_EQ(U(e.Message()), "Отчеты в этой папке уже обрабатывает другой запуск программы");
    EXPECT_EQ(U(e.Path()), folder_.Root().string());
    EXPECT_EQ(U(ErrorText(e.Message(), e.Path())),
              "Отчеты в этой папке уже обрабатывает другой запуск программы.\n" +
                  folder_.Root().string());
  }
  EXPECT_TRUE(log_.Lines.empty());
  ExpectEveryLineOnce(scenario_, {.AllArchived = false, .Clean = false});
  for (const TReportFile& report : scenario_.Reports)
    EXPECT_TRUE(Exists("ОТЧЕТЫ/" + report.Name)) << report.Name;
  other.Release();
  ProcessReports(state_, log_);
  ExpectEveryLineOnce(scenario_, {.AllArchived = true, .Clean = true});
}

// The lock file is hidden and no report name; a run removes it when it ends, and one left
// behind by a run that died is taken over.
TEST_F(RunLock, LockFileIsHiddenAndGoesWithTheRun) {
  EXPECT_EQ(RunLockPath(), W("ОТЧЕТЫ\\.lock"));
  {
    TRunLock lock;
    ASSERT_EQ(lock.Take(), TRunLock::Outcome::Held);
    std::uint32_t attributes = 0;
    ASSERT_EQ(ActivePlatform().Attributes(RunLockPath(), &attributes), 0u);
    EXPECT_NE(attributes & attr::kHidden, 0u);
    TRunLock second;
    EXPECT_THROW(second.Take(), RunBusyError);
  }
  EXPECT_EQ(Entries("ОТЧЕТЫ").size(), scenario_.Reports.size() + 2);
  WriteBytes("ОТЧЕТЫ/.lock", "");  // left by a run that died
  state_.SortMode = scenario_.Mode;
  ProcessReports(state_, log_);
  ExpectEveryLineOnce(scenario_, {.AllArchived = true, .Clean = true});
}

// A window that is open between runs holds nothing: after its start-up another run goes ahead.
TEST_F(RunLock, StartUpHoldsNothingAfterwards) {
  StartUp(state_, log_);
  TRunLock other;
  EXPECT_EQ(other.Take(), TRunLock::Outcome::Held);
}

// Without "ОТЧЕТЫ" there is nothing to lock and nothing to do.
TEST(RunLockWithoutReports, NoReportsFolder) {
  TWorkFolder folder;
  TMainState state;
  TMemoryLog log;
  ProcessReports(state, log);
  EXPECT_EQ(log.Lines, std::vector<std::string>{W("Файлов отчетов нет")});
  EXPECT_TRUE(Entries(".").empty());
}

}  // namespace
}  // namespace ern::test
