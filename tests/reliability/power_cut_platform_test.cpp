// The power-cut platform itself: what a flush makes durable survives every variant, what was not
// flushed may vanish or tear, folders keep their changes in order, and whatever comes back is the
// very file it was.
#include "tests/reliability/power_cut_platform.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "files/fault_platform.h"
#include "files/texts.h"
#include "sorting/output_pool.h"
#include "sorting/report_run.h"
#include "tests/reliability/reliability_support.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

using Names = TPowerCutVariant::Names;
using Data = TPowerCutVariant::Data;

constexpr Names kAllNames[] = {Names::Lost, Names::Kept, Names::HalfMove, Names::Random};
constexpr Data kAllData[] = {Data::Dropped, Data::Kept, Data::Torn, Data::Random};

// Every kind of variant, a few seeds each.
std::vector<TPowerCutVariant> EveryVariant() {
  std::vector<TPowerCutVariant> variants;
  for (const Names names : kAllNames) {
    for (const Data data : kAllData) {
      for (std::uint32_t seed = 1; seed <= 4; ++seed)
        variants.push_back({names, data, seed});
    }
  }
  return variants;
}

class PowerCutPlatformTest : public testing::Test {
 protected:
  void SetUp() override { MakeFolders("ОТЧЕТЫ/Старые"); }

  TPlatform::Handle Create(const std::string& path) {
    TPlatform::Handle h = 0;
    EXPECT_EQ(platform().Open(W(path), TFileAccess::Write, TFileCreation::OpenAlways, &h), 0u);
    return h;
  }
  void Write(TPlatform::Handle h, const std::string& bytes) {
    EXPECT_EQ(platform().Write(h, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 0u);
  }
  TFileIdentity IdentityOf(const std::string& path) {
    TFileFacts facts;
    EXPECT_EQ(NativePlatform().Identify(W(path), &facts), 0u) << path;
    return facts.Identity;
  }
  // Each variant laid in turn: what the disk holds then.
  template <typename Check>
  void ForEveryVariant(Check check) {
    for (const TPowerCutVariant& variant : EveryVariant()) {
      SCOPED_TRACE(variant.Label());
      disk().Lay(disk().Image(variant));
      check(variant);
    }
  }

  TPowerCutPlatform& disk() { return *disk_; }
  TPlatform& platform() { return *disk_; }

  TWorkFolder folder_;
  // Made after the folders of SetUp, which it then takes as durable.
  std::optional<TPowerCutPlatform> disk_;
  std::optional<TScopedPlatform> use_;

  void Start() {
    disk_.emplace();
    use_.emplace(*disk_);
  }
  void TearDown() override { use_.reset(); }
};

TEST_F(PowerCutPlatformTest, FlushedBytesSurviveEveryVariantAndTheRestMayVanish) {
  WriteBytes("ОТЧЕТЫ/out.rpt", "old\r\n");
  Start();
  TPlatform::Handle h = 0;
  ASSERT_EQ(
      platform().Open(W("ОТЧЕТЫ\\out.rpt"), TFileAccess::Write, TFileCreation::OpenExisting, &h),
      0u);
  ASSERT_EQ(platform().Seek(h, 5), 0u);
  Write(h, "synced\r\n");
  ASSERT_EQ(platform().Flush(h), 0u);
  Write(h, "not synced\r\n");
  ASSERT_EQ(platform().Close(h), 0u);
  std::set<std::string> seen;
  ForEveryVariant([&](const TPowerCutVariant& variant) {
    const std::string bytes = ReadBytes("ОТЧЕТЫ/out.rpt");
    EXPECT_EQ(bytes.substr(0, 13), "old\r\nsynced\r\n");
    if (variant.Bytes == Data::Dropped) {
      EXPECT_EQ(bytes, "old\r\nsynced\r\n");
    }
    if (variant.Bytes == Data::Kept) {
      EXPECT_EQ(bytes, "old\r\nsynced\r\nnot synced\r\n");
    }
    seen.insert(bytes);
  });
  // Torn within one sector: the sector is old (zeros past the old end) or new, the size either.
  EXPECT_EQ(seen, (std::set<std::string>{"old\r\nsynced\r\n", "old\r\nsynced\r\nnot synced\r\n",
                                         "old\r\nsynced\r\n" + std::string(12, '\0')}));
}

TEST_F(PowerCutPlatformTest, TornWritesMixSectorsOfBothVersions) {
  const std::string old_bytes(1500, 'o');
  WriteBytes("ОТЧЕТЫ/big.rpt", old_bytes);
  Start();
  TPlatform::Handle h = 0;
  ASSERT_EQ(
      platform().Open(W("ОТЧЕТЫ\\big.rpt"), TFileAccess::Write, TFileCreation::OpenExisting, &h),
      0u);
  const std::string new_bytes(2100, 'n');
  Write(h, new_bytes);
  ASSERT_EQ(platform().Close(h), 0u);
  std::set<std::string> mixed;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    disk().Lay(disk().Image({Names::Kept, Data::Torn, seed}));
    const std::string torn = ReadBytes("ОТЧЕТЫ/big.rpt");
    ASSERT_TRUE(torn.size() == old_bytes.size() || torn.size() == new_bytes.size()) << torn.size();
    for (std::size_t start = 0; start < torn.size(); start += 512) {
      const std::string sector = torn.substr(start, 512);
      const auto version = [&](const std::string& bytes) {
        std::string v = start < bytes.size() ? bytes.substr(start, 512) : std::string();
        v.resize(sector.size(), '\0');
        return v;
      };
      EXPECT_TRUE(sector == version(old_bytes) || sector == version(new_bytes))
          << "seed " << seed << ", sector at " << start;
    }
    mixed.insert(torn);
  }
  // Forty seeds give many mixtures, not just the two versions.
  EXPECT_GT(mixed.size(), 8u);
}

TEST_F(PowerCutPlatformTest, CreationSurvivesOnlyOnceItsFolderIsFlushed) {
  Start();
  TPlatform::Handle h = Create("ОТЧЕТЫ\\new.rpt");
  Write(h, "line\r\n");
  ASSERT_EQ(platform().Flush(h), 0u);
  ASSERT_EQ(platform().Close(h), 0u);
  std::set<bool> exists;
  ForEveryVariant([&](const TPowerCutVariant& variant) {
    exists.insert(Exists("ОТЧЕТЫ/new.rpt"));
    if (variant.Entries == Names::Lost) {
      EXPECT_FALSE(Exists("ОТЧЕТЫ/new.rpt"));
    }
    if (variant.Entries == Names::Kept) {
      EXPECT_EQ(ReadBytes("ОТЧЕТЫ/new.rpt"), "line\r\n");
    }
  });
  EXPECT_EQ(exists, (std::set<bool>{false, true}));
}

TEST_F(PowerCutPlatformTest, FlushedCreationAndRemovalStay) {
  WriteBytes("ОТЧЕТЫ/gone.rpt", "bytes");
  Start();
  const TPlatform::Handle h = Create("ОТЧЕТЫ\\made.rpt");
  ASSERT_EQ(platform().Close(h), 0u);
  ASSERT_EQ(platform().Remove(W("ОТЧЕТЫ\\gone.rpt")), 0u);
  ASSERT_EQ(platform().FlushFolder(W("ОТЧЕТЫ")), 0u);
  ForEveryVariant([&](const TPowerCutVariant&) {
    EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"made.rpt", "Старые"}));
    EXPECT_EQ(ReadBytes("ОТЧЕТЫ/made.rpt"), "");
  });
}

TEST_F(PowerCutPlatformTest, UndoneRemovalBringsBackTheSameFile) {
  WriteBytes("ОТЧЕТЫ/a.rpt", "report\r\n");
  const TFileIdentity before = IdentityOf("ОТЧЕТЫ\\a.rpt");
  Start();
  ASSERT_EQ(platform().Remove(W("ОТЧЕТЫ\\a.rpt")), 0u);
  disk().Lay(disk().Image({Names::Lost, Data::Kept, 1}));
  ASSERT_TRUE(Exists("ОТЧЕТЫ/a.rpt"));
  EXPECT_EQ(IdentityOf("ОТЧЕТЫ\\a.rpt"), before);
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/a.rpt"), "report\r\n");
  disk().Lay(disk().Image({Names::Kept, Data::Kept, 1}));
  EXPECT_FALSE(Exists("ОТЧЕТЫ/a.rpt"));
}

// A move between folders, flushed nowhere, in the source only, in the target only, in both.
TEST_F(PowerCutPlatformTest, MoveIsUndoneOrKeptAsAWholeUntilItsFoldersAreFlushed) {
  struct Case {
    bool flush_source;
    bool flush_target;
    std::set<std::string> places;  // where the report may be after the cut
  };
  const Case cases[] = {
      {false, false, {"pending", "archived", "both"}},
      {true, false, {"archived"}},  // the old name's removal is durable: so is the move
      {false, true, {"archived", "both"}},
      {true, true, {"archived"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "flushed source " << c.flush_source << ", target " << c.flush_target);
    use_.reset();
    disk_.reset();
    std::filesystem::remove_all(DiskPath("ОТЧЕТЫ"));
    MakeFolders("ОТЧЕТЫ/Старые");
    WriteBytes("ОТЧЕТЫ/a.rpt", "report\r\n");
    const TFileIdentity report = IdentityOf("ОТЧЕТЫ\\a.rpt");
    Start();
    ASSERT_EQ(platform().Move(W("ОТЧЕТЫ\\a.rpt"), W("ОТЧЕТЫ\\Старые\\a.rpt")), 0u);
    if (c.flush_source) {
      ASSERT_EQ(platform().FlushFolder(W("ОТЧЕТЫ")), 0u);
    }
    if (c.flush_target) {
      ASSERT_EQ(platform().FlushFolder(W("ОТЧЕТЫ\\Старые")), 0u);
    }
    std::set<std::string> places;
    ForEveryVariant([&](const TPowerCutVariant& variant) {
      const bool pending = Exists("ОТЧЕТЫ/a.rpt");
      const bool archived = Exists("ОТЧЕТЫ/Старые/a.rpt");
      ASSERT_TRUE(pending || archived) << "the report is lost";
      places.insert(pending && archived ? "both" : pending ? "pending" : "archived");
      if (pending && archived) {
        EXPECT_TRUE(variant.Entries == Names::HalfMove || variant.Entries == Names::Random);
      }
      for (const char* path : {"ОТЧЕТЫ\\a.rpt", "ОТЧЕТЫ\\Старые\\a.rpt"}) {
        if (Exists(U(path))) {
          EXPECT_EQ(IdentityOf(U(path)), report) << U(path);
        }
      }
    });
    EXPECT_EQ(places, c.places);
  }
}

// Two folders: each keeps a prefix of its own changes, and they need not agree.
// A folder's changes since its flush survive in any order (a later one without an earlier one),
// each folder on its own.
TEST_F(PowerCutPlatformTest, FoldersKeepAnyOfTheirChangesEachOnItsOwn) {
  Start();
  for (const char* path : {"ОТЧЕТЫ\\1.rpt", "ОТЧЕТЫ\\2.rpt", "ОТЧЕТЫ\\Старые\\3.rpt"}) {
    ASSERT_EQ(platform().Close(Create(path)), 0u);
  }
  const auto kept = [] {
    return std::vector<bool>{Exists("ОТЧЕТЫ/1.rpt"), Exists("ОТЧЕТЫ/2.rpt"),
                             Exists("ОТЧЕТЫ/Старые/3.rpt")};
  };
  std::set<std::vector<bool>> seen;
  for (std::uint32_t seed = 1; seed <= 80; ++seed) {
    disk().Lay(disk().Image({Names::Random, Data::Kept, seed}));
    seen.insert(kept());
  }
  // Every choice of the one folder's changes with every choice of the other's.
  EXPECT_EQ(seen.size(), 8u);
  // The fixed variant keeps the second change of a folder without its first.
  disk().Lay(disk().Image({Names::OutOfOrder, Data::Kept, 1}));
  EXPECT_EQ(kept(), (std::vector<bool>{false, true, false}));
}

TEST_F(PowerCutPlatformTest, FromTheCutEveryCallFailsAndChangesNothing) {
  WriteBytes("ОТЧЕТЫ/a.rpt", "a");
  Start();
  TPlatform::Handle lock = 0;
  ASSERT_EQ(platform().TakeLock(W("ОТЧЕТЫ\\.lock"), &lock), 0u);
  TPlatform::Handle h = Create("ОТЧЕТЫ\\out.rpt");
  disk().CutAt(2);
  Write(h, "before");  // the last call before the cut
  EXPECT_EQ(platform().Write(h, "after", 5), TPowerCutPlatform::kCutCode);
  EXPECT_TRUE(disk().IsCut());
  EXPECT_EQ(platform().Remove(W("ОТЧЕТЫ\\a.rpt")), TPowerCutPlatform::kCutCode);
  EXPECT_EQ(platform().Move(W("ОТЧЕТЫ\\a.rpt"), W("ОТЧЕТЫ\\b.rpt")), TPowerCutPlatform::kCutCode);
  EXPECT_EQ(platform().Close(h), TPowerCutPlatform::kCutCode);
  EXPECT_EQ(platform().ReleaseLock(W("ОТЧЕТЫ\\.lock"), lock), TPowerCutPlatform::kCutCode);
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/out.rpt"), "before");
  EXPECT_TRUE(Exists("ОТЧЕТЫ/a.rpt"));
  EXPECT_FALSE(Exists("ОТЧЕТЫ/b.rpt"));
  // The handles were released underneath: the file and the lock can be taken again.
  TPlatform::Handle again = 0;
  ASSERT_EQ(NativePlatform().Open(W("ОТЧЕТЫ\\out.rpt"), TFileAccess::Write,
                                  TFileCreation::OpenExisting, &again),
            0u);
  EXPECT_EQ(NativePlatform().Close(again), 0u);
  ASSERT_EQ(NativePlatform().TakeLock(W("ОТЧЕТЫ\\.lock"), &again), 0u);
  EXPECT_EQ(NativePlatform().ReleaseLock(W("ОТЧЕТЫ\\.lock"), again), 0u);
}

// The calls are counted as the fault platform counts them, so a point of the one is a point of
// the other.
TEST_F(PowerCutPlatformTest, CountsCallsAsTheFaultPlatformDoes) {
  const TScenario scenario = MixedScenario();
  Lay(scenario);
  TMainState state;
  state.SortMode = scenario.Mode;
  std::uint64_t fault_calls = 0;
  {
    TWorkFolder other;
    Lay(scenario);
    TFaultPlatform faults;
    TScopedPlatform use(faults);
    TMemoryLog log;
    SetRandomState(0);
    ProcessReports(state, log);
    fault_calls = faults.Calls();
  }
  Start();
  TMemoryLog log;
  SetRandomState(0);
  ProcessReports(state, log);
  EXPECT_EQ(disk().Calls(), fault_calls);
  EXPECT_EQ(disk().CallLog().size(), fault_calls);
  ExpectEveryLineOnce(scenario, {.AllArchived = true, .Clean = true});
}

}  // namespace
}  // namespace ern::test
