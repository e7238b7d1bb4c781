// ern-batch --watch among other processes: stopped in the middle of a long report by signals, and
// sharing the working folder with ordinary runs that hold it. The crash-test build stops itself at
// a chosen platform call (ERN_STOP_AT), which holds a run in the middle of a report.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/reliability/child_posix.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/wait_until.h"

namespace ern::test {
namespace {

using namespace std::chrono_literals;

// A call well inside the first report of the watcher's first run: the start, the looks at the
// folder and the run's own start take fewer.
constexpr const char* kInsideTheFirstReport = "ERN_STOP_AT=400";

std::vector<std::string> WatchArguments(const TScenario& scenario, const char* settle) {
  return {"--watch", "--settle", settle, "--mode", ModeArgument(scenario.Mode), "."};
}

class WatchAmongProcesses : public testing::Test {
 protected:
  TWorkFolder folder_;
};

// The watcher is asked to stop twice while a long report is under way: the report is finished and
// archived, no further one is taken, and it ends with 0, leaving no lock and no journal.
TEST_F(WatchAmongProcesses, TwoStopSignalsDuringAReportLoseAndDoubleNothing) {
  const TScenario scenario = LargeScenario(4, 3000);
  Lay(scenario);
  TChild watcher(CrashTestProgram(), WatchArguments(scenario, "0"), {kInsideTheFirstReport});
  ASSERT_TRUE(watcher.WaitStopped()) << watcher.Err();
  ASSERT_TRUE(Exists("ОТЧЕТЫ/.lock")) << "not stopped inside a run";
  watcher.Signal(SIGTERM);
  watcher.Signal(SIGINT);
  watcher.Signal(SIGCONT);
  EXPECT_EQ(watcher.Wait(), 0) << watcher.Err();
  EXPECT_EQ(watcher.Err(), "");
  ExpectEveryLineOnce(scenario, {.AllArchived = false, .Clean = true});
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые").size(), 1u) << watcher.Out();
}

// An ordinary run holds the folder when a report settles: the watcher waits for its turn without
// an error, and takes the report once that run is done.
TEST_F(WatchAmongProcesses, TheWatcherWaitsForARunThatHoldsTheFolder) {
  TScenario scenario = LargeScenario(2, 2000);
  const TReportFile later = scenario.Reports.back();
  scenario.Reports.pop_back();
  Lay(scenario);
  TChild held(CrashTestProgram(), {"--mode", ModeArgument(scenario.Mode)}, {"ERN_STOP_AT=60"});
  ASSERT_TRUE(held.WaitStopped()) << held.Err();
  // After the held run listed the folder: only the watcher can take it.
  WriteBytes("ОТЧЕТЫ/" + later.Name, later.Bytes);
  scenario.Reports.push_back(later);

  TChild watcher(BatchProgram(), WatchArguments(scenario, "0.2"));
  ASSERT_TRUE(WaitUntil([&] {
    return watcher.Out().find("АТС не найдены\n") != std::string::npos;
  })) << watcher.Err();
  // Time for the report to settle and for the watcher to find the folder busy more than once.
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(Exists("ОТЧЕТЫ/" + later.Name));
  held.Signal(SIGCONT);
  EXPECT_EQ(held.Wait(), 0) << held.Err();
  ASSERT_TRUE(WaitUntil([&] { return Exists("ОТЧЕТЫ/Старые/" + later.Name); })) << watcher.Out();
  // Its run's last line printed: the run has ended.
  ASSERT_TRUE(WaitUntil([&] { return watcher.Out().find("Обработано") != std::string::npos; }));
  watcher.Signal(SIGTERM);
  EXPECT_EQ(watcher.Wait(), 0);
  EXPECT_EQ(watcher.Err(), "");
  EXPECT_NE(watcher.Out().find("----- Обработка " + later.Name + "\n"), std::string::npos)
      << watcher.Out();
  EXPECT_EQ(watcher.Out().find("----- Обработка " + scenario.Reports[0].Name), std::string::npos)
      << watcher.Out();
  ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
}

// During a run of the watcher an ordinary run finds the folder busy, as it finds any run; once the
// watcher's run is over the folder is free for it again.
TEST_F(WatchAmongProcesses, AnOrdinaryRunFindsTheFolderBusyOnlyDuringAWatchersRun) {
  const TScenario scenario = LargeScenario(3, 2000);
  Lay(scenario);
  TChild watcher(CrashTestProgram(), WatchArguments(scenario, "0"), {kInsideTheFirstReport});
  ASSERT_TRUE(watcher.WaitStopped()) << watcher.Err();
  const TRunResult during = RunToEnd(BatchProgram(), {"--mode", ModeArgument(scenario.Mode)});
  EXPECT_EQ(during.Status, 1);
  // The busy folder's message and path (a line for the clerk follows them).
  EXPECT_EQ(during.Err.rfind("Отчеты в этой папке уже обрабатывает другой запуск программы.\n" +
                                 folder_.Root().string() + "\n",
                             0),
            0u)
      << during.Err;
  watcher.Signal(SIGCONT);
  ASSERT_TRUE(WaitUntil([&] { return watcher.Out().find("Обработано") != std::string::npos; }))
      << watcher.Out();
  const TRunResult after = RunToEnd(BatchProgram(), {"--mode", ModeArgument(scenario.Mode)});
  EXPECT_EQ(after.Status, 0) << after.Err;
  watcher.Signal(SIGTERM);
  EXPECT_EQ(watcher.Wait(), 0) << watcher.Err();
  ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
}

}  // namespace
}  // namespace ern::test
