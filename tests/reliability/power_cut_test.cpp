// A power cut at every platform call of a run: the disk comes back in several variants of what
// had not been flushed; the recovery of the next start and a clean run on that disk must leave
// every record line of every report in its output file exactly once, every report archived, and
// every byte that an output file held before.
//
// The short form (ctest) cuts just before and just after every call that shapes folders, at the
// first and the last call of every kind and at an even spread over the rest, and right after the
// run, with two random mixtures besides the fixed variants; the long form (ERN_POWER_CUT=long)
// cuts at every call, with 16 mixtures (ERN_POWER_CUT_MIXTURES=N sets another number).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>

#include "files/cp1251.h"
#include "files/io_error.h"
#include "sorting/journal_format.h"
#include "sorting/output_pool.h"
#include "sorting/report_run.h"
#include "sorting/run_lock.h"
#include "sorting/start_up.h"
#include "tests/reliability/power_cut_platform.h"
#include "tests/reliability/reliability_support.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

using Op = TFaultPlatform::Op;

// The names of the reports in the order in which the listing of a run gives them.
std::vector<std::string> ListingOrder(const TScenario& scenario) {
  TWorkFolder folder;
  Lay(scenario);
  std::vector<std::string> names;
  TPlatform& platform = NativePlatform();
  TPlatform::FindHandle find = 0;
  TFolderEntry entry;
  if (platform.FindFirst(W("ОТЧЕТЫ\\*.rpt"), &find, &entry) != 0)
    return names;
  do {
    if ((entry.Attributes & (attr::kFolder | attr::kHidden)) == 0)
      names.push_back(U(entry.Name));
  } while (platform.FindNext(find, &entry) == 0);
  platform.FindEnd(find);
  return names;
}

// A folder of several reports: one with 23 keys (slots are replaced), old output files (one cut
// at its end mark, one without a final line end), a report without record lines, one with an end
// mark. In the collision, the archive holds an older report under the name of the report that
// the run takes second: every run archives the first, then fails with 183 there, until the test
// renames the older file.
constexpr const char* kScenarioNames[] = {"reports", "collision"};

TScenario SweepScenario(int which) {
  TScenario scenario = MixedScenario();
  if (which == 1) {
    // The second report with record lines: the run archives reports before it, routes its lines
    // and takes them back, and leaves a report after it pending.
    std::vector<std::string> routed;
    for (const std::string& name : ListingOrder(scenario)) {
      for (const TReportFile& report : scenario.Reports) {
        const std::vector<std::string> lines = ModelLines(report.Bytes);
        if (report.Name == name && std::any_of(lines.begin(), lines.end(), IsRecord))
          routed.push_back(name);
      }
    }
    EXPECT_GE(routed.size(), 3u);
    if (routed.size() >= 2)
      scenario.Archived = {{routed[1], "an older report of that name\r\n"}};
  }
  return scenario;
}

std::string Visible(const std::string& cp1251_text) {
  const auto text = cp1251::ToUtf8(cp1251_text);
  return text ? *text : "(not Windows-1251)";
}

// A report both pending and archived, the same file under both names: a move between folders
// whose new name reached the disk and whose old name's removal did not (a move done as a new link
// and a removal does that; so may a file system that writes each folder on its own). The
// recovery must take it for archived and finish the move.
bool ReportHalfMoved(const TScenario& scenario) {
  for (const TReportFile& report : scenario.Reports) {
    TFileFacts pending;
    TFileFacts archived;
    if (NativePlatform().Identify(W("ОТЧЕТЫ\\" + report.Name), &pending) == 0 &&
        NativePlatform().Identify(W("ОТЧЕТЫ\\Старые\\" + report.Name), &archived) == 0 &&
        pending.Identity == archived.Identity) {
      return true;
    }
  }
  return false;
}

struct TSweepForm {
  bool EveryPoint = false;
  int Mixtures = 2;
};

TSweepForm FormOfThisRun() {
  TSweepForm form;
  const char* kind = std::getenv("ERN_POWER_CUT");
  if (kind != nullptr && std::string(kind) == "long") {
    form.EveryPoint = true;
    form.Mixtures = 16;
  }
  if (const char* mixtures = std::getenv("ERN_POWER_CUT_MIXTURES"))
    form.Mixtures = std::atoi(mixtures);
  return form;
}

// The start (StartUp) or a run (ProcessReports) on the disk, its power cut at call cut_at (0:
// not cut). The cut ends it by its error (so may a collision); what the disk holds is checked.
// The pool's generator starts from the same state every time, so that every run draws the same
// slots and call n is the same call.
void Under(TPowerCutPlatform& disk, const TScenario& scenario, std::uint64_t cut_at,
           bool start_up) {
  TMainState state;
  state.SortMode = scenario.Mode;
  TMemoryLog log;
  SetRandomState(0);
  TScopedPlatform use(disk);
  if (cut_at != 0)
    disk.CutAt(cut_at);
  try {
    if (start_up)
      StartUp(state, log);
    else
      ProcessReports(state, log);
  } catch (...) {
  }
  IoStatus();
}

void RunUnder(TPowerCutPlatform& disk, const TScenario& scenario, std::uint64_t cut_at) {
  Under(disk, scenario, cut_at, false);
}

void RecoverUnder(TPowerCutPlatform& disk, const TScenario& scenario, std::uint64_t cut_at) {
  Under(disk, scenario, cut_at, true);
}

std::vector<Op> CallsOfACompleteRun(const TScenario& scenario) {
  TWorkFolder folder;
  Lay(scenario);
  TPowerCutPlatform disk;
  RunUnder(disk, scenario, 0);
  return disk.CallLog();
}

// The calls that change the entries of a folder, make something durable in one, or walk the
// listing between reports: the moments around them are where a cut finds different disks.
bool ShapesFolders(Op op) {
  switch (op) {
    case Op::Move:
    case Op::MoveHeld:
    case Op::Remove:
    case Op::MakeFolder:
    case Op::FlushFolder:
    case Op::TakeLock:
    case Op::ReleaseLock:
    case Op::FindFirst:
    case Op::FindNext:
    case Op::FindEnd:
      return true;
    default:
      return false;
  }
}

// The points of the cut, for one shard (a cut at n is the power going as call n begins; a cut at
// total + 1 is one right after the run). Every call in the long form. In the short form: just
// before and just after every call that shapes folders, the first and the last call of every
// kind, an even spread over the rest, and the cut after the run.
std::vector<std::uint64_t> CutPoints(const std::vector<Op>& calls, bool every_point, int shard,
                                     int shards) {
  constexpr std::uint64_t kSpread = 40;
  const std::uint64_t total = calls.size();
  std::set<std::uint64_t> points;
  if (every_point) {
    for (std::uint64_t n = 1; n <= total + 1; ++n)
      points.insert(n);
  } else {
    std::set<Op> first_seen;
    std::set<Op> last_seen;
    for (std::uint64_t n = 1; n <= total; ++n) {
      if (ShapesFolders(calls[n - 1])) {
        points.insert(n);
        points.insert(n + 1);
      }
      if (first_seen.insert(calls[n - 1]).second)
        points.insert(n);
      if (last_seen.insert(calls[total - n]).second)
        points.insert(total - n + 1);
    }
    for (std::uint64_t i = 0; i < kSpread; ++i)
      points.insert(1 + i * total / kSpread);
    points.insert(total + 1);
  }
  std::vector<std::uint64_t> mine;
  std::size_t i = 0;
  for (const std::uint64_t n : points) {
    if (i++ % static_cast<std::size_t>(shards) == static_cast<std::size_t>(shard))
      mine.push_back(n);
  }
  return mine;
}

// The next start and its runs leave their syncs out: nothing cuts them, what they leave is checked
// as the page cache holds it, and each sync would only cost time.
class WithoutSyncs : public TFaultPlatform {
 public:
  WinError Flush(Handle) override {
    Count(Op::Flush);
    return winerr::kSuccess;
  }
  WinError FlushFolder(const std::string& path) override {
    Count(Op::FlushFolder);
    std::uint32_t attributes = 0;
    if (Inner().Attributes(path.empty() ? std::string(".") : path, &attributes) != 0 ||
        (attributes & attr::kFolder) == 0)
      return winerr::kPathNotFound;
    return winerr::kSuccess;
  }
};

// The next start on the disk the cut left, and a run; then the checks. In the collision, the
// run fails with 183 on that report; then the older file is renamed, and one more run finishes.
void RecoverAndFinish(TScenario scenario) {
  TMainState state;
  TMemoryLog log;
  WithoutSyncs platform;
  TScopedPlatform use(platform);
  try {
    StartUp(state, log);
    state.SortMode = scenario.Mode;
    if (scenario.Archived.empty()) {
      ProcessReports(state, log);
      ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
      return;
    }
    try {
      ProcessReports(state, log);
      ADD_FAILURE() << "the run over a report whose name the archive holds completed";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Code(), 183) << Visible(e.Path());
    }
    ExpectEveryLineOnce(scenario, {.AllArchived = false, .Clean = true});
    for (TReportFile& old : scenario.Archived) {
      const std::string renamed = "older " + old.Name;
      std::filesystem::rename(DiskPath("ОТЧЕТЫ/Старые/" + old.Name),
                              DiskPath("ОТЧЕТЫ/Старые/" + renamed));
      old.Name = renamed;
    }
    ProcessReports(state, log);
    ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
  } catch (const IoError& e) {
    ADD_FAILURE() << "IoError " << e.Code() << " (" << Visible(e.Message()) << ") at "
                  << Visible(e.Path());
  } catch (const RunBusyError& e) {
    ADD_FAILURE() << Visible(e.Message());
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
}

// The checks of every disk a cut leaves; the disks with a report half moved are counted, so that
// the sweep is seen to meet them.
class TDiskChecks {
 public:
  explicit TDiskChecks(std::string scenario) : scenario_(std::move(scenario)) {}

  // Checks the disk laid now; false once so many disks have failed that the test should stop.
  // Where copied, the check runs in a copy of the working folder.
  bool Check(const TScenario& scenario, const std::string& where, bool copied = false) {
    ++disks_;
    copied_ += copied ? 1 : 0;
    if (ReportHalfMoved(scenario))
      ++half_moved_;
    testing::TestPartResultArray results;
    {
      testing::ScopedFakeTestPartResultReporter intercept(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      std::optional<TCopiedFolder> copy;
      if (copied)
        copy.emplace(false);
      RecoverAndFinish(scenario);
    }
    std::string messages;
    for (int i = 0; i < results.size(); ++i) {
      if (results.GetTestPartResult(i).failed())
        messages += std::string("\n  ") + results.GetTestPartResult(i).message();
    }
    if (messages.empty())
      return true;
    ADD_FAILURE() << scenario_ << ": " << where << (copied ? ", the folder copied" : "")
                  << messages;
    return ++failures_ < 3;
  }

  // Says what was checked.
  void Finish(const std::string& what) {
    std::cout << scenario_ << ", " << what << ": " << disks_ << " disks checked (" << copied_
              << " in a copy of the folder), " << half_moved_ << " with a report half moved\n";
  }

 private:
  std::string scenario_;
  int disks_ = 0;
  int copied_ = 0;
  int half_moved_ = 0;
  int failures_ = 0;
};

std::string Moment(const std::vector<Op>& calls, std::uint64_t n) {
  if (n > calls.size())
    return "power cut after the end";
  return "power cut at call " + std::to_string(n) + " of " + std::to_string(calls.size()) + " (" +
         TFaultPlatform::OpName(calls[n - 1]) + ")";
}

// Lays every variant of the disk after a cut that differs from those before; false where the
// checks say stop.
// check(variant, copied): every second disk is checked once more in a copy of the folder, where
// the recovery knows the reports by what they hold.
template <typename Check>
bool ForEveryDisk(TPowerCutPlatform& disk, const std::vector<TPowerCutVariant>& variants,
                  Check check) {
  std::vector<TDiskImage> seen;
  for (const TPowerCutVariant& variant : variants) {
    const TDiskImage image = disk.Image(variant);
    if (std::find(seen.begin(), seen.end(), image) != seen.end())
      continue;
    seen.push_back(image);
    disk.Lay(image);
    if (!check(variant, false))
      return false;
    if (seen.size() % 2 == 0) {
      disk.Lay(image);
      if (!check(variant, true))
        return false;
    }
  }
  return true;
}

class PowerCutSweep : public testing::TestWithParam<std::tuple<int, int>> {};

constexpr int kShards = 4;

TEST_P(PowerCutSweep, EveryLineOnceAfterTheNextStart) {
  const auto [which, shard] = GetParam();
  const TScenario scenario = SweepScenario(which);
  const TSweepForm form = FormOfThisRun();
  const std::vector<Op> calls = CallsOfACompleteRun(scenario);
  ASSERT_GT(calls.size(), 100u) << "the scenario makes too few platform calls";
  const std::vector<TPowerCutVariant> variants = PowerCutVariants(form.Mixtures);
  const std::vector<std::uint64_t> points = CutPoints(calls, form.EveryPoint, shard, kShards);
  TDiskChecks checks(kScenarioNames[which]);
  for (const std::uint64_t n : points) {
    TWorkFolder folder;
    Lay(scenario);
    TPowerCutPlatform disk;
    RunUnder(disk, scenario, n <= calls.size() ? n : 0);
    const bool go_on =
        ForEveryDisk(disk, variants, [&](const TPowerCutVariant& variant, bool copied) {
          return checks.Check(scenario, Moment(calls, n) + ", " + variant.Label(), copied);
        });
    if (!go_on)
      return;
  }
  checks.Finish("shard " + std::to_string(shard) + ", " + std::to_string(points.size()) +
                " points");
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PowerCutSweep,
                         testing::Combine(testing::Range(0, 2), testing::Range(0, kShards)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return std::string(kScenarioNames[std::get<0>(info.param)]) + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

// The recovery of the next start, its power cut in turn. The first cut leaves a journal: once
// with its report pending and its outputs changed (everything kept: the most for the recovery to
// put back), once with the report just archived. The recovery is cut at its calls, each point in
// every variant; then one more start and a run, and the same checks. A small folder of its own
// keeps this quick: one report that meets an old output file (cut at its end mark) and creates
// two (one of them has bytes on the disk, the other's stay in the buffer), then a second report.
TScenario RecoveryScenario() {
  const auto line = [](const std::string& date, int n) {
    return date + " a/" + std::to_string(n) + "        20000 rest of the line\r\n";
  };
  TScenario s;
  s.Mode = 1;
  std::string a;
  for (int n = 0; n < 3; ++n)
    a += line("01.01.2024", n);
  for (int n = 3; n < 7; ++n)
    a += line("05.01.2024", n);
  a += line("06.01.2024", 7);
  s.Reports = {{"a.rpt", a}, {"b.rpt", line("01.01.2024", 8) + line("02.01.2024", 9)}};
  s.Before["01.01.2024"] = "old line\r\n\x1A" + std::string("after the mark");
  s.Before["02.01.2024"] = "no line end";
  return s;
}

// Whether the disk laid now holds the journal of a pending report with both kinds of entry: a
// file that existed, and a file that the report created and that holds bytes on the disk (whose
// removal must not come undone).
bool JournalWithEverythingToPutBack() {
  if (!Exists("ОТЧЕТЫ/.journal"))
    return false;
  const auto journal = ParseJournal(ReadBytes("ОТЧЕТЫ/.journal"));
  if (!journal)
    return false;
  const std::vector<TJournalReport>& reports = journal->Reports;
  return std::any_of(reports.begin(), reports.end(), [](const TJournalReport& report) {
    const std::vector<TJournalEntry>& entries = report.Entries;
    const bool existed = std::any_of(entries.begin(), entries.end(),
                                     [](const TJournalEntry& e) { return e.Existed; });
    const bool created = std::any_of(entries.begin(), entries.end(), [](const TJournalEntry& e) {
      std::string path = U(e.Path);
      std::replace(path.begin(), path.end(), '\\', '/');
      return !e.Existed && Exists(path) && !ReadBytes(path).empty();
    });
    return Exists("ОТЧЕТЫ/" + U(report.Name)) && existed && created;
  });
}

TEST(PowerCutDuringRecovery, EveryLineOnceAfterOneMoreStart) {
  const TScenario scenario = RecoveryScenario();
  const TSweepForm form = FormOfThisRun();
  const std::vector<Op> calls = CallsOfACompleteRun(scenario);
  const std::vector<TPowerCutVariant> variants = PowerCutVariants(form.Mixtures);
  const TPowerCutVariant everything_kept{TPowerCutVariant::Names::Kept,
                                         TPowerCutVariant::Data::Kept, 1};
  const auto leaves_everything_to_put_back = [&](std::uint64_t n) {
    TWorkFolder folder;
    Lay(scenario);
    TPowerCutPlatform disk;
    RunUnder(disk, scenario, n);
    disk.Lay(disk.Image(everything_kept));
    return JournalWithEverythingToPutBack();
  };
  // The first cuts: as the output of the batch with everything to put back is made durable (its
  // reports read, the batch not yet complete: the recovery puts every file back), and as its
  // first move begins (the batch complete: the recovery finishes the moves); in the long form
  // also every earlier call of that batch that leaves its journal.
  std::vector<std::uint64_t> first_cuts;
  for (std::uint64_t n = 1; n <= calls.size() && first_cuts.empty(); ++n) {
    if (calls[n - 1] == Op::FlushFiles && leaves_everything_to_put_back(n)) {
      first_cuts = {n};
      for (std::uint64_t m = n + 1; m <= calls.size() && first_cuts.size() == 1; ++m) {
        if (calls[m - 1] == Op::MoveHeld)
          first_cuts.push_back(m);
      }
    }
  }
  ASSERT_FALSE(first_cuts.empty()) << "no cut leaves a journal with everything to put back";
  for (std::uint64_t n = first_cuts[0] - 1; form.EveryPoint && n >= 1; --n) {
    if (!leaves_everything_to_put_back(n))
      break;
    first_cuts.push_back(n);
  }
  TDiskChecks checks("recovery");
  std::size_t points = 0;
  for (const std::uint64_t n : first_cuts) {
    TWorkFolder folder;
    Lay(scenario);
    TPowerCutPlatform first;
    RunUnder(first, scenario, n);
    const TDiskImage left = first.Image(everything_kept);
    first.Lay(left);
    std::vector<Op> recovery;
    {
      TPowerCutPlatform second;
      RecoverUnder(second, scenario, 0);
      recovery = second.CallLog();
    }
    for (const std::uint64_t m : CutPoints(recovery, form.EveryPoint, 0, 1)) {
      ++points;
      first.Lay(left);
      TPowerCutPlatform second;
      RecoverUnder(second, scenario, m <= recovery.size() ? m : 0);
      const std::string where = Moment(calls, n) + ", everything kept; in the recovery, ";
      const bool go_on =
          ForEveryDisk(second, variants, [&](const TPowerCutVariant& variant, bool copied) {
            return checks.Check(scenario, where + Moment(recovery, m) + ", " + variant.Label(),
                                copied);
          });
      if (!go_on)
        return;
    }
  }
  checks.Finish(std::to_string(first_cuts.size()) + " first cuts, " + std::to_string(points) +
                " points in the recovery");
}

}  // namespace
}  // namespace ern::test
