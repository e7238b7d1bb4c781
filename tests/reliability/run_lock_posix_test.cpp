// Two processes in one working folder: a run held in the middle of a report (the crash-test
// build stops itself at a chosen platform call) and a second run, of ern-batch or in this
// process.
#include <gtest/gtest.h>
#include <signal.h>

#include "sorting/report_run.h"
#include "sorting/run_lock.h"
#include "sorting/start_up.h"
#include "tests/reliability/child_posix.h"
#include "tests/reliability/laid_scenario.h"
#include "tests/reliability/reliability_support.h"

namespace ern::test {
namespace {

class TwoRuns : public TLaidScenario {};

TEST_F(TwoRuns, SecondProcessRoutesNothingAndSaysWhy) {
  // Call 60 is well inside the first report.
  TChild first(CrashTestProgram(), {"--mode", ModeArgument(scenario_.Mode)}, {"ERN_STOP_AT=60"});
  ASSERT_TRUE(first.WaitStopped());
  const std::vector<std::string> before_news = Entries("ОТЧЕТЫ/Новые");
  const TRunResult second = RunToEnd(BatchProgram(), {"--mode", ModeArgument(scenario_.Mode)});
  EXPECT_EQ(second.Status, 1);
  EXPECT_EQ(second.Err, "Отчеты в этой папке уже обрабатывает другой запуск программы.\n" +
                            folder_.Root().string() +
                            "\nДождитесь, пока другой запуск (другое окно ЭРН или ern-batch по "
                            "расписанию) закончит работу, и повторите обработку.\n");
  // Its log has the start-up's lines only: nothing was processed.
  EXPECT_EQ(second.Out.find("Обработка"), std::string::npos) << second.Out;
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), before_news);

  // A run in this process meets the same.
  TMainState state;
  state.SortMode = scenario_.Mode;
  TMemoryLog log;
  EXPECT_THROW(ProcessReports(state, log), RunBusyError);
  EXPECT_TRUE(log.Lines.empty());

  first.Signal(SIGCONT);
  EXPECT_EQ(first.Wait(), 0) << first.Err();
  ExpectEveryLineOnce(scenario_, {.AllArchived = true, .Clean = true});
}

// The kernel lets the lock of a killed run go: the next run needs nobody to clean up.
TEST_F(TwoRuns, LockOfAKilledRunIsGone) {
  {
    TChild first(CrashTestProgram(), {"--mode", ModeArgument(scenario_.Mode)}, {"ERN_STOP_AT=80"});
    ASSERT_TRUE(first.WaitStopped());
    first.Signal(SIGKILL);
    EXPECT_EQ(first.Wait(), 128 + SIGKILL);
  }
  const TRunResult next = RunToEnd(BatchProgram(), {"--mode", ModeArgument(scenario_.Mode)});
  EXPECT_EQ(next.Status, 0) << next.Err;
  ExpectEveryLineOnce(scenario_, {.AllArchived = true, .Clean = true});
}

// A window merely open (its start-up done) holds nothing: a scheduled run goes ahead.
TEST_F(TwoRuns, OpenWindowHoldsNothing) {
  TMainState state;
  TMemoryLog log;
  StartUp(state, log);
  const TRunResult run = RunToEnd(BatchProgram(), {"--mode", ModeArgument(scenario_.Mode)});
  EXPECT_EQ(run.Status, 0) << run.Err;
  ExpectEveryLineOnce(scenario_, {.AllArchived = true, .Clean = true});
}

}  // namespace
}  // namespace ern::test
