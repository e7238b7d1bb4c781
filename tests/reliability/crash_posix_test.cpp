// ern-batch stopped at any moment: killed at each of its platform calls in turn (the crash-test
// build ends itself there, as a crash would), and by SIGKILL at random moments. After each, one
// clean run must leave every record line in its output file exactly once and every report
// archived.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

#include "tests/reliability/child_posix.h"
#include "tests/reliability/reliability_support.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

constexpr int kCrashed = 86;

std::uint64_t CallsOfACompleteRun(const TScenario& scenario) {
  TWorkFolder folder;
  Lay(scenario);
  const std::string count_file = folder.Root().string() + ".calls";
  const TRunResult run = RunToEnd(CrashTestProgram(), {"--mode", ModeArgument(scenario.Mode)},
                                  {"ERN_CALL_COUNT=" + count_file});
  EXPECT_EQ(run.Status, 0) << run.Err;
  std::ifstream in(count_file);
  std::uint64_t calls = 0;
  in >> calls;
  std::remove(count_file.c_str());
  return calls;
}

// The clean run after a crash: the recovery of its start repairs the folder, its run finishes
// the work.
void ExpectCleanRunFinishes(const TScenario& scenario, const std::string& context) {
  SCOPED_TRACE(context);
  const TRunResult clean = RunToEnd(BatchProgram(), {"--mode", ModeArgument(scenario.Mode)});
  EXPECT_EQ(clean.Status, 0) << clean.Err;
  ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
}

// The points of one shard of the calls 1..total: every call where there are few, otherwise
// every call up to 60 and an even spread over the rest.
std::vector<std::uint64_t> CrashPoints(std::uint64_t total, int shard, int shards,
                                       std::uint64_t kMostPoints = 900) {
  std::vector<std::uint64_t> all;
  if (total <= kMostPoints) {
    for (std::uint64_t n = 1; n <= total; ++n)
      all.push_back(n);
  } else {
    for (std::uint64_t n = 1; n <= 60; ++n)
      all.push_back(n);
    const std::uint64_t rest = kMostPoints - 60;
    for (std::uint64_t i = 0; i < rest; ++i)
      all.push_back(61 + i * (total - 61) / rest);
  }
  std::vector<std::uint64_t> mine;
  for (std::size_t i = static_cast<std::size_t>(shard); i < all.size();
       i += static_cast<std::size_t>(shards))
    mine.push_back(all[i]);
  return mine;
}

constexpr int kShards = 6;

class CrashAtEveryCall : public testing::TestWithParam<int> {};

TEST_P(CrashAtEveryCall, CleanRunLeavesEveryLineOnce) {
  const TScenario scenario = MixedScenario();
  const std::uint64_t total = CallsOfACompleteRun(scenario);
  ASSERT_GT(total, 200u) << "the scenario makes too few platform calls";
  for (const std::uint64_t n : CrashPoints(total, GetParam(), kShards)) {
    TWorkFolder folder;
    Lay(scenario);
    const TRunResult crashed = RunToEnd(CrashTestProgram(), {"--mode", ModeArgument(scenario.Mode)},
                                        {"ERN_CRASH_AT=" + std::to_string(n)});
    ASSERT_EQ(crashed.Status, kCrashed) << "call " << n << " of " << total << ": " << crashed.Err;
    ExpectCleanRunFinishes(scenario, "crashed at call " + std::to_string(n));
    if (HasFailure())
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, CrashAtEveryCall, testing::Range(0, kShards));

// The last call of a complete run is the last one there is: one further does not happen.
TEST(CrashAtEveryCallBounds, ACallPastTheEndIsNeverReached) {
  const TScenario scenario = MixedScenario();
  const std::uint64_t total = CallsOfACompleteRun(scenario);
  TWorkFolder folder;
  Lay(scenario);
  const TRunResult run = RunToEnd(CrashTestProgram(), {"--mode", ModeArgument(scenario.Mode)},
                                  {"ERN_CRASH_AT=" + std::to_string(total + 1)});
  EXPECT_EQ(run.Status, 0) << run.Err;
  ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
}

// What the staff may do to the working folder between a crash and the next run.
enum class Change {
  // A new report arrives under the name of every report: beside an archived one in "ОТЧЕТЫ"
  // (the run then stops at its move, 183, until it is renamed), over a pending one in place.
  NewcomerUnderEachName,
  // Every pending report is taken out of "ОТЧЕТЫ" for a run, then put back: moved back (the same
  // file), or copied back (another file with the same bytes).
  TakenAwayAndMovedBack,
  TakenAwayAndCopiedBack,
  // A record line appended to every pending report (its delivery went on after the crash): it is
  // another report now, sorted whole.
  PendingGrown,
  // The whole working folder copied to another file system (a backup restored, a move to another
  // disk), where the runs go on: every file is new there.
  CopiedToAnotherDisk,
};

std::string NewcomerBytes(const std::string& name) {
  std::string bytes;
  for (int i = 0; i < 3; ++i)
    bytes += "0" + std::to_string(1 + i) + ".01.2024 newcomer " + name + " " + std::to_string(i) +
             " 20001 line\r\n";
  return bytes;
}

void Rename(const std::string& from, const std::string& to) {
  std::filesystem::rename(DiskPath(from), DiskPath(to));
}

// Applies the change, runs ern-batch until the folder is done, and gives the scenario that the
// folder must then hold.
TScenario ChangeAndFinish(const TScenario& scenario, Change change, const std::string& mode) {
  TScenario done = scenario;
  std::vector<std::string> away;
  for (std::size_t i = 0; i < scenario.Reports.size(); ++i) {
    const TReportFile& report = scenario.Reports[i];
    const std::string pending = "ОТЧЕТЫ/" + report.Name;
    const bool archived = Exists("ОТЧЕТЫ/Старые/" + report.Name);
    if (change == Change::PendingGrown) {
      if (!archived) {
        const std::string more = "05.01.2024 grown " + report.Name + " 20002 line\r\n";
        std::ofstream(DiskPath(pending), std::ios::binary | std::ios::app) << more;
        done.Reports[i].Bytes += more;
      }
    } else if (change == Change::CopiedToAnotherDisk) {
      // Below, once for the whole folder.
    } else if (change == Change::NewcomerUnderEachName) {
      // Over a pending report in place (the same file, new bytes), beside an archived one.
      std::ofstream(DiskPath(pending), std::ios::binary | std::ios::trunc)
          << NewcomerBytes(report.Name);
      if (archived)
        done.Reports.push_back({"new-" + report.Name, NewcomerBytes(report.Name)});
      else
        done.Reports[i].Bytes = NewcomerBytes(report.Name);
    } else if (!archived) {
      Rename(pending, report.Name + ".away");
      away.push_back(report.Name);
    }
  }
  std::optional<TCopiedFolder> copy;
  if (change == Change::CopiedToAnotherDisk)
    copy.emplace(true);
  const TRunResult first = RunToEnd(BatchProgram(), {"--mode", mode});
  if (change == Change::NewcomerUnderEachName) {
    // The newcomers whose names "Старые" holds stop every run at their move until renamed.
    for (const TReportFile& report : scenario.Reports) {
      if (Exists("ОТЧЕТЫ/" + report.Name) && Exists("ОТЧЕТЫ/Старые/" + report.Name))
        Rename("ОТЧЕТЫ/" + report.Name, "ОТЧЕТЫ/new-" + report.Name);
    }
  } else {
    EXPECT_EQ(first.Status, 0) << first.Err;
    for (const std::string& name : away) {
      if (change == Change::TakenAwayAndMovedBack) {
        Rename(name + ".away", "ОТЧЕТЫ/" + name);
      } else {
        std::filesystem::copy_file(DiskPath(name + ".away"), DiskPath("ОТЧЕТЫ/" + name));
        std::filesystem::remove(DiskPath(name + ".away"));
      }
    }
  }
  const TRunResult last = RunToEnd(BatchProgram(), {"--mode", mode});
  EXPECT_EQ(last.Status, 0) << last.Err;
  copy.reset();
  return done;
}

// The crash points of each change are shared out among this many tests.
constexpr int kChangeShards = 3;

struct TChangeCase {
  Change What;
  int Shard;
  friend void PrintTo(const TChangeCase& c, std::ostream* os) {
    *os << static_cast<int>(c.What) << "/" << c.Shard;
  }
};

class CrashThenChange : public testing::TestWithParam<TChangeCase> {};

// A crash at a call, then the folder changed by hand, then runs until every report is done:
// every record line of every report exactly once, and no archived line lost.
TEST_P(CrashThenChange, EveryLineEndsUpOnce) {
  const TScenario scenario = MixedScenario();
  const std::string mode = ModeArgument(scenario.Mode);
  const std::uint64_t total = CallsOfACompleteRun(scenario);
  for (const std::uint64_t n : CrashPoints(total, GetParam().Shard, kChangeShards, 150)) {
    TWorkFolder folder;
    Lay(scenario);
    const TRunResult crashed =
        RunToEnd(CrashTestProgram(), {"--mode", mode}, {"ERN_CRASH_AT=" + std::to_string(n)});
    ASSERT_EQ(crashed.Status, kCrashed) << "call " << n << ": " << crashed.Err;
    SCOPED_TRACE("crashed at call " + std::to_string(n));
    const TScenario done = ChangeAndFinish(scenario, GetParam().What, mode);
    ExpectEveryLineOnce(done, {.AllArchived = true, .Clean = true});
    if (HasFailure())
      break;
  }
}

// Every change, each over all the shards of the crash points.
std::vector<TChangeCase> ChangeCases() {
  std::vector<TChangeCase> cases;
  for (const Change what :
       {Change::NewcomerUnderEachName, Change::TakenAwayAndMovedBack,
        Change::TakenAwayAndCopiedBack, Change::PendingGrown, Change::CopiedToAnotherDisk}) {
    for (int shard = 0; shard < kChangeShards; ++shard)
      cases.push_back({what, shard});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Changes, CrashThenChange, testing::ValuesIn(ChangeCases()));

// A move made by link and unlink (a file system without the no-replace rename), cut between the
// two: the report is in both places. The next run finishes the move and goes on with the rest;
// a newcomer under an archived name then waits for its rename as any other.
TEST(MoveCutAfterItsLink, NextRunFinishesTheMoveAndGoesOn) {
  const TScenario scenario = MixedScenario();
  const std::string mode = ModeArgument(scenario.Mode);
  for (std::size_t k = 1; k <= scenario.Reports.size(); ++k) {
    SCOPED_TRACE("move " + std::to_string(k) + " cut after its link");
    TWorkFolder folder;
    Lay(scenario);
    const TRunResult crashed =
        RunToEnd(CrashTestProgram(), {"--mode", mode}, {"ERN_CUT_MOVE_AT=" + std::to_string(k)});
    ASSERT_EQ(crashed.Status, kCrashed) << crashed.Err;
    const TRunResult next = RunToEnd(BatchProgram(), {"--mode", mode});
    EXPECT_EQ(next.Status, 0) << next.Err;
    ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
    if (HasFailure())
      break;
  }
}

// A run stopped in the middle of its batch's moves, then an archived report of that batch put
// back into "ОТЧЕТЫ" by hand (or kept there by a disk that lost that move and kept a later one):
// its lines are in the outputs already, so the next start archives it rather than sorting it
// again; two runs after that leave every line exactly once.
TEST(StoppedAmongTheMoves, AReportPutBackIsArchivedNotSortedAgain) {
  const TScenario scenario = MixedScenario();
  const std::string mode = ModeArgument(scenario.Mode);
  for (std::size_t k = 2; k <= scenario.Reports.size(); ++k) {
    SCOPED_TRACE("stopped at move " + std::to_string(k));
    TWorkFolder folder;
    Lay(scenario);
    const TRunResult crashed =
        RunToEnd(CrashTestProgram(), {"--mode", mode}, {"ERN_CRASH_AT_MOVE=" + std::to_string(k)});
    ASSERT_EQ(crashed.Status, kCrashed) << crashed.Err;
    // The first archived report goes back to "ОТЧЕТЫ".
    const std::vector<std::string> archived = Entries("ОТЧЕТЫ/Старые");
    ASSERT_FALSE(archived.empty());
    std::filesystem::rename(DiskPath("ОТЧЕТЫ/Старые/" + archived[0]),
                            DiskPath("ОТЧЕТЫ/" + archived[0]));
    for (int run = 0; run < 2; ++run) {
      const TRunResult next = RunToEnd(BatchProgram(), {"--mode", mode});
      EXPECT_EQ(next.Status, 0) << next.Err;
    }
    ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
    if (HasFailure())
      break;
  }
}

void SleepFor(std::chrono::microseconds delay) {
  timespec t{static_cast<time_t>(delay.count() / 1000000),
             static_cast<long>(delay.count() % 1000000) * 1000};
  while (nanosleep(&t, &t) != 0) {
  }
}

// SIGKILL at moments spread over the length of a run, from a fixed seed.
TEST(KilledAtRandom, CleanRunLeavesEveryLineOnce) {
  const TScenario scenario = LargeScenario(24, 60);
  std::chrono::microseconds length{};
  {
    TWorkFolder folder;
    Lay(scenario);
    const auto start = std::chrono::steady_clock::now();
    const TRunResult run = RunToEnd(BatchProgram(), {"--mode", ModeArgument(scenario.Mode)});
    length = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(run.Status, 0) << run.Err;
    ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
  }
  // The moments are drawn within the length of a clean run. On a busy machine a run can take
  // longer or shorter than the one measured: a run that ends before its kill narrows the later
  // moments, and rounds go on until enough kills have landed inside a run.
  std::mt19937 random(20240301);
  std::int64_t latest = length.count();
  int killed = 0;
  for (int round = 0; round < 72 && killed < 16; ++round) {
    TWorkFolder folder;
    Lay(scenario);
    const std::chrono::microseconds delay{
        std::uniform_int_distribution<std::int64_t>(0, latest)(random)};
    {
      TChild run(BatchProgram(), {"--mode", ModeArgument(scenario.Mode)});
      SleepFor(delay);
      run.Signal(SIGKILL);
      const int status = run.Wait();
      ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << status << " " << run.Err();
      if (status == 128 + SIGKILL)
        ++killed;
      else
        latest = std::max<std::int64_t>(delay.count() * 3 / 4, 1000);
    }
    ExpectCleanRunFinishes(scenario, "killed after " + std::to_string(delay.count()) + " us");
    if (HasFailure())
      break;
  }
  EXPECT_GE(killed, 16);
}

}  // namespace
}  // namespace ern::test
