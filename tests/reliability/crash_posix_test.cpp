// ern-batch stopped at any moment: killed at each of its platform calls in turn (the crash-test
// build ends itself there, as a crash would), and by SIGKILL at random moments. After each, one
// clean run must leave every record line in its output file exactly once and every report
// archived.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>

#include "tests/reliability/child_posix.h"
#include "tests/reliability/reliability_support.h"

namespace ern::test {
namespace {

constexpr int kCrashed = 86;

std::uint64_t CallsOfACompleteRun(const TScenario& scenario) {
  WorkFolder folder;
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
std::vector<std::uint64_t> CrashPoints(std::uint64_t total, int shard, int shards) {
  constexpr std::uint64_t kMostPoints = 900;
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
    WorkFolder folder;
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
  WorkFolder folder;
  Lay(scenario);
  const TRunResult run = RunToEnd(CrashTestProgram(), {"--mode", ModeArgument(scenario.Mode)},
                                  {"ERN_CRASH_AT=" + std::to_string(total + 1)});
  EXPECT_EQ(run.Status, 0) << run.Err;
  ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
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
    WorkFolder folder;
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
    WorkFolder folder;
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
