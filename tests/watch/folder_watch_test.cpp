// The system's own notifications, for real: inotify on Linux, ReadDirectoryChangesW on Windows
// (and under Wine), over a working folder of the test's own.
#include "watch/folder_watch.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>

#include "tests/support/work_folder.h"
#include "watch/stop_request.h"

namespace ern::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using watch::TFolderChanges;
using watch::TFolderWatch;

fs::path Native(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

void Rename(const std::string& from, const std::string& to) {
  fs::rename(Native(from), Native(to));
}

class FolderWatchTest : public ::testing::Test {
 protected:
  FolderWatchTest() {
    MakeFolders("ОТЧЕТЫ/Новые");
    MakeFolders("ОТЧЕТЫ/Старые");
    MakeFolders("Северная");
  }

  // Waits, at most 20 s, until what the system told holds what done looks for.
  bool WaitFor(const std::function<bool(const TFolderChanges&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done(told_)) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms)
        return false;
      if (Watch().Wait(left, &told_) == TFolderWatch::TWake::Stop)
        return false;
    }
    return true;
  }

  TFolderWatch& Watch() {
    if (!watch_)
      watch_ = watch::SystemFolderWatch(stop_);
    return *watch_;
  }

  TWorkFolder folder_;
  watch::TStopRequest stop_;
  std::unique_ptr<TFolderWatch> watch_;
  TFolderChanges told_;
};

bool Named(const TFolderChanges& changes, std::string_view utf8) {
  return changes.Names.contains(W(utf8));
}

TEST_F(FolderWatchTest, AReportRenamedIntoTheFolderIsToldByName) {
  Watch();
  EXPECT_EQ(Watch().TakeProblem(), "");
  WriteBytes("приход.tmp", "01.03.2024\r\n");
  Rename("приход.tmp", "ОТЧЕТЫ/приход.rpt");
  EXPECT_TRUE(WaitFor([](const TFolderChanges& c) { return c.Reports && Named(c, "приход.rpt"); }));
}

TEST_F(FolderWatchTest, AReportWrittenAndClosedIsTold) {
  Watch();
  WriteBytes("ОТЧЕТЫ/запись.rpt", "01.03.2024\r\n");
  EXPECT_TRUE(WaitFor([](const TFolderChanges& c) { return c.Reports && Named(c, "запись.rpt"); }));
}

TEST_F(FolderWatchTest, AReportArchivedIsToldForTheArchive) {
  WriteBytes("ОТЧЕТЫ/уход.rpt", "01.03.2024\r\n");
  Watch();
  Rename("ОТЧЕТЫ/уход.rpt", "ОТЧЕТЫ/Старые/уход.rpt");
  EXPECT_TRUE(WaitFor([](const TFolderChanges& c) { return c.Archive && Named(c, "уход.rpt"); }));
}

TEST_F(FolderWatchTest, APassportOrAnExchangeFolderIsToldAsAChangeOfTheExchanges) {
  Watch();
  WriteBytes("Северная/pasport.dat", "Site=x\r\n");
  EXPECT_TRUE(WaitFor([](const TFolderChanges& c) { return c.Exchanges; }));
  told_ = {};
  MakeFolders("Южная");
  EXPECT_TRUE(WaitFor([](const TFolderChanges& c) { return c.Exchanges; }));
}

// The outputs a run writes tell nothing about reports or passports: the run's own work does not
// wake the watcher into a look at every output file.
TEST_F(FolderWatchTest, OutputFilesTellNothing) {
  Watch();
  WriteBytes("ОТЧЕТЫ/Новые/01.03.2024.rpt", "01.03.2024\r\n");
  WriteBytes("Северная/журнал.txt", "x");
  WriteBytes("ОТЧЕТЫ/метка.rpt", "x");  // then something that is told, so the wait ends
  ASSERT_TRUE(WaitFor([](const TFolderChanges& c) { return Named(c, "метка.rpt"); }));
  EXPECT_FALSE(Named(told_, "01.03.2024.rpt"));
  EXPECT_FALSE(told_.Exchanges);
  EXPECT_FALSE(told_.Archive);
}

// "ОТЧЕТЫ" made, with its archive, after the watch began: what lands there is told too.
TEST_F(FolderWatchTest, FoldersMadeLaterAreWatchedToo) {
  fs::remove_all(Native("ОТЧЕТЫ"));
  Watch();
  MakeFolders("ОТЧЕТЫ/Старые");
  ASSERT_TRUE(WaitFor([](const TFolderChanges& c) { return c.Exchanges; }));
  WriteBytes("поздно.tmp", "x");
  Rename("поздно.tmp", "ОТЧЕТЫ/поздно.rpt");
  EXPECT_TRUE(WaitFor([](const TFolderChanges& c) { return Named(c, "поздно.rpt"); }));
  WriteBytes("ОТЧЕТЫ/Старые/старый.rpt", "x");
  EXPECT_TRUE(WaitFor([](const TFolderChanges& c) { return c.Archive && Named(c, "старый.rpt"); }));
}

TEST_F(FolderWatchTest, AStopEndsAWaitAtOnce) {
  Watch();
  EXPECT_FALSE(Watch().StopRequested());
  stop_.Request();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(Watch().Wait(60s, &told_), TFolderWatch::TWake::Stop);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
  EXPECT_TRUE(Watch().StopRequested());
}

#ifndef _WIN32
// The signals that stop a watcher reach it through the wait, not as an interruption.
class FolderWatchSignalTest : public FolderWatchTest, public ::testing::WithParamInterface<int> {};

TEST_P(FolderWatchSignalTest, AStopSignalEndsAWait) {
  Watch();
  ASSERT_EQ(kill(getpid(), GetParam()), 0);
  EXPECT_EQ(Watch().Wait(60s, &told_), TFolderWatch::TWake::Stop);
  EXPECT_TRUE(Watch().StopRequested());
}

INSTANTIATE_TEST_SUITE_P(Signals, FolderWatchSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });
#endif

// A cause is told once, however often the watch meets it, and again only after another one.
TEST(WatchProblem, EachCauseIsToldOnceUntilAnotherComes) {
  const auto text = [](const char* why) {
    return W("Система не сообщает об изменениях в папке (") + why +
           W("), она просматривается раз в минуту");
  };
  watch::TWatchProblem problem;
  EXPECT_EQ(problem.Take(), "");
  problem.Tell("inotify: No space left on device");
  problem.Tell("inotify: No space left on device");
  EXPECT_EQ(problem.Take(), text("inotify: No space left on device"));
  problem.Tell("inotify: No space left on device");
  EXPECT_EQ(problem.Take(), "");
  problem.Tell("inotify: Permission denied");
  problem.Tell("inotify: No space left on device");
  EXPECT_EQ(problem.Take(), text("inotify: No space left on device"));  // the latest, untaken
  EXPECT_EQ(problem.Take(), "");
}

}  // namespace
}  // namespace ern::test
