// The recovery at a start: what a run stopped in the middle of a report left behind, put right.
#include "sorting/recovery.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "files/fault_platform.h"
#include "files/io_error.h"
#include "files/line_file.h"
#include "sorting/journal_format.h"
#include "sorting/report_journal.h"
#include "sorting/run_lock.h"
#include "sorting/start_up.h"
#include "tests/reliability/reliability_support.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

constexpr std::uint64_t kBatch = 0x00c0ffee00c0ffeeu;

std::string Out(std::string_view key) {
  return W("ОТЧЕТЫ\\Новые\\") + std::string(key) + ".rpt";
}
std::string OutUtf8(std::string_view key) {
  return "ОТЧЕТЫ/Новые/" + std::string(key) + ".rpt";
}

// A report stopped half-way: the journal holds entries for an existing file (whose end mark
// the append cut), a short one, and a file the report created; all three have changed since.
class StoppedReport : public testing::Test {
 protected:
  void SetUp() override {
    MakeFolders("ОТЧЕТЫ/Новые");
    MakeFolders("ОТЧЕТЫ/Старые");
    WriteBytes("ОТЧЕТЫ/a.rpt", "the report\r\n");
    WriteBytes(OutUtf8("cut"), marked_);
    WriteBytes(OutUtf8("short"), "0123");
    TReportJournal journal;
    const std::optional<TReportIdentity> identity = IdentifyReport(W("ОТЧЕТЫ\\a.rpt"));
    ASSERT_TRUE(identity.has_value());
    const TReportIdentity report = *identity;
    journal.Begin("a.rpt", report);
    for (const char* key : {"cut", "short", "new"})
      journal.Record(Out(key));
    bytes_ = JournalBytes(kBatch, {{"a.rpt", report, journal.Entries()}});
    for (const char* key : {"cut", "short", "new"}) {
      LineFile file;
      file.OpenAppend(Out(key), TFailure::Status);
      if (IoStatus() != 0)
        file.OpenNew(Out(key));
      file.WriteLine(std::string(200, 'n'));
      file.CloseFile();
    }
  }
  void ExpectRestored() {
    EXPECT_EQ(ReadBytes(OutUtf8("cut")), marked_);
    EXPECT_EQ(ReadBytes(OutUtf8("short")), "0123");
    EXPECT_FALSE(Exists(OutUtf8("new")));
  }
  void ExpectKept() {
    EXPECT_EQ(ReadBytes(OutUtf8("cut")), Kept(marked_) + std::string(200, 'n') + "\r\n");
    EXPECT_EQ(ReadBytes(OutUtf8("short")), "0123" + std::string(200, 'n') + "\r\n");
    EXPECT_EQ(ReadBytes(OutUtf8("new")), std::string(200, 'n') + "\r\n");
  }
  void WriteJournal(std::string_view bytes) { WriteBytes("ОТЧЕТЫ/.journal", bytes); }
  // The recovery, with the lines it logged (UTF-8).
  std::vector<std::string> Recover() {
    TMemoryLog log;
    RecoverReports(log);
    return LogOf(log);
  }

  TReportIdentity Parse() const { return *(*ParseJournal(bytes_))[0].Identity; }
  std::vector<TJournalEntry> JournalEntries() const { return (*ParseJournal(bytes_))[0].Entries; }

  const std::vector<std::string> kTakenBack = {"Отменена незавершенная обработка a.rpt"};

  TWorkFolder folder_;
  std::string marked_ = std::string(150, 'm') + "\r\n\x1A" + "tail";
  std::string bytes_;
};

TEST_F(StoppedReport, PendingReportGetsItsFilesBack) {
  WriteJournal(bytes_);
  EXPECT_EQ(Recover(), kTakenBack);
  ExpectRestored();
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"a.rpt", "Новые", "Старые"}));
}

TEST_F(StoppedReport, ArchivedReportKeepsItsLines) {
  WriteJournal(bytes_);
  std::filesystem::rename(DiskPath("ОТЧЕТЫ/a.rpt"), DiskPath("ОТЧЕТЫ/Старые/a.rpt"));
  EXPECT_EQ(Recover(), std::vector<std::string>{});
  ExpectKept();
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
}

// A new report under the archived one's name: the archived report keeps its lines, and the
// newcomer is another report, left as it is for the run.
TEST_F(StoppedReport, ArchivedReportKeepsItsLinesWhenANewcomerTakesItsName) {
  WriteJournal(bytes_);
  std::filesystem::rename(DiskPath("ОТЧЕТЫ/a.rpt"), DiskPath("ОТЧЕТЫ/Старые/a.rpt"));
  WriteBytes("ОТЧЕТЫ/a.rpt", "a newcomer\r\n");
  EXPECT_EQ(Recover(), std::vector<std::string>{});
  ExpectKept();
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/a.rpt"), "a newcomer\r\n");
  EXPECT_FALSE(Exists("ОТЧЕТЫ/.journal"));
}

// The report left "ОТЧЕТЫ" after the run stopped, or another file took its place: it is no
// longer the report the journal speaks of, whose changes are taken back.
TEST_F(StoppedReport, ReportThatLeftOrWasReplacedIsTakenBack) {
  const struct {
    const char* name;
    std::function<void()> change;
  } kChanges[] = {
      {"taken away", [] { std::filesystem::remove(DiskPath("ОТЧЕТЫ/a.rpt")); }},
      {"renamed",
       [] { std::filesystem::rename(DiskPath("ОТЧЕТЫ/a.rpt"), DiskPath("ОТЧЕТЫ/b.txt")); }},
      {"copied into the archive",
       [] {
         std::filesystem::copy_file(DiskPath("ОТЧЕТЫ/a.rpt"), DiskPath("ОТЧЕТЫ/Старые/a.rpt"));
         std::filesystem::remove(DiskPath("ОТЧЕТЫ/a.rpt"));
       }},
  };
  const std::string cut = ReadBytes(OutUtf8("cut")), shorter = ReadBytes(OutUtf8("short")),
                    created = ReadBytes(OutUtf8("new"));
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.name);
    WriteBytes("ОТЧЕТЫ/a.rpt", "the report\r\n");
    WriteBytes(OutUtf8("cut"), cut);
    WriteBytes(OutUtf8("short"), shorter);
    WriteBytes(OutUtf8("new"), created);
    std::filesystem::remove(DiskPath("ОТЧЕТЫ/Старые/a.rpt"));
    // The journal of the report as it is now, before the change.
    const std::optional<TReportIdentity> identity = IdentifyReport(W("ОТЧЕТЫ\\a.rpt"));
    ASSERT_TRUE(identity.has_value());
    const TReportIdentity report = *identity;
    WriteJournal(JournalBytes(kBatch, {{"a.rpt", report, JournalEntries()}}));
    c.change();
    EXPECT_EQ(Recover(), kTakenBack);
    ExpectRestored();
    EXPECT_FALSE(Exists("ОТЧЕТЫ/.journal"));
  }
}

// A move by link and unlink cut between the two: both names are the one report. The move is
// finished and the lines stay.
TEST_F(StoppedReport, MoveCutBetweenLinkAndUnlinkIsFinished) {
  WriteJournal(bytes_);
  std::filesystem::create_hard_link(DiskPath("ОТЧЕТЫ/a.rpt"), DiskPath("ОТЧЕТЫ/Старые/a.rpt"));
  EXPECT_EQ(Recover(), std::vector<std::string>{});
  ExpectKept();
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/a.rpt"), "the report\r\n");
}

// A journal written before reports had their identity recorded names its report only: a file
// of that name in "ОТЧЕТЫ" is taken for it.
TEST_F(StoppedReport, JournalThatNamesItsReportOnlyGoesByTheName) {
  const std::string bytes = FirstVersionJournal("a.rpt", JournalEntries());
  ASSERT_EQ(bytes.rfind("ERN-JOURNAL 1 ", 0), 0u);
  WriteJournal(bytes);
  EXPECT_EQ(Recover(), kTakenBack);
  ExpectRestored();
  WriteJournal(bytes);
  std::filesystem::rename(DiskPath("ОТЧЕТЫ/a.rpt"), DiskPath("ОТЧЕТЫ/Старые/a.rpt"));
  EXPECT_EQ(Recover(), std::vector<std::string>{});
}

// Files that the report had not changed yet: nothing to take back, and nothing is said.
TEST_F(StoppedReport, NothingToTakeBackStaysSilent) {
  WriteJournal(bytes_);
  EXPECT_EQ(Recover(), kTakenBack);
  WriteJournal(bytes_);
  EXPECT_EQ(Recover(), std::vector<std::string>{});
  ExpectRestored();
}

// The archive holding a file of the report's name (the move failed with 183): still pending.
TEST_F(StoppedReport, PendingWinsOverAnArchivedNamesake) {
  WriteJournal(bytes_);
  WriteBytes("ОТЧЕТЫ/Старые/a.rpt", "older");
  Recover();
  ExpectRestored();
}

// A journal cut anywhere after its header: the entries that are whole are restored, the torn
// one named a file that was not touched yet.
TEST_F(StoppedReport, TornJournalRestoresTheWholeEntries) {
  const std::size_t header =
      JournalHeader(kBatch).size() + JournalReportLine(kBatch, "a.rpt", Parse()).size();
  const std::size_t first = JournalEntryLine(kBatch, JournalEntries()[0]).size();
  // Torn inside the second entry: the first ("cut") comes back; "short" and "new" are as the
  // report left them, since under the real run they would not have been touched.
  WriteJournal(bytes_.substr(0, header + first + 5));
  Recover();
  EXPECT_EQ(ReadBytes(OutUtf8("cut")), marked_);
  EXPECT_EQ(ReadBytes(OutUtf8("short")), "0123" + std::string(200, 'n') + "\r\n");
  EXPECT_TRUE(Exists(OutUtf8("new")));
  EXPECT_FALSE(Exists("ОТЧЕТЫ/.journal"));
}

// Torn within the header (or empty): no entry was durable, so no file was touched.
TEST_F(StoppedReport, JournalTornInItsHeaderIsRemoved) {
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, JournalHeader(kBatch).size() - 1}) {
    WriteJournal(bytes_.substr(0, cut));
    Recover();
    EXPECT_FALSE(Exists("ОТЧЕТЫ/.journal")) << cut;
    ExpectKept();
  }
}

TEST_F(StoppedReport, NoJournalNothingToDo) {
  Recover();
  ExpectKept();
}

// A file that cannot be put back (it lost bytes in front of its tail): an IoError, and the
// journal stays for the next try; the next try after the cause is gone completes.
TEST_F(StoppedReport, RecoveryThatCannotCompleteRaisesAndKeepsTheJournal) {
  WriteJournal(bytes_);
  WriteBytes(OutUtf8("cut"), "lost");
  try {
    Recover();
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), 31);
    EXPECT_EQ(e.Path(), Out("cut"));
  }
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/.journal"), bytes_);
  WriteBytes(OutUtf8("cut"), marked_);
  Recover();
  ExpectRestored();
  EXPECT_FALSE(Exists("ОТЧЕТЫ/.journal"));
}

// The recovery fails at each of its platform calls in turn; after each, a recovery without
// faults completes it, whatever the first one had done.
TEST_F(StoppedReport, RecoveryStoppedAtEveryCallCanBeRepeated) {
  const std::string cut = ReadBytes(OutUtf8("cut")), shorter = ReadBytes(OutUtf8("short")),
                    created = ReadBytes(OutUtf8("new"));
  for (std::uint64_t n = 1;; ++n) {
    WriteJournal(bytes_);
    WriteBytes(OutUtf8("cut"), cut);
    WriteBytes(OutUtf8("short"), shorter);
    WriteBytes(OutUtf8("new"), created);
    TFaultPlatform faults;
    bool failed = false;
    {
      TScopedPlatform use(faults);
      faults.FailAt(n, winerr::kGenFailure);
      try {
        Recover();
      } catch (const IoError&) {
        failed = true;
      }
    }
    SCOPED_TRACE("failing call " + std::to_string(n));
    if (!faults.Fired()) {
      EXPECT_FALSE(failed);
      ExpectRestored();
      EXPECT_GT(n, 10u);
      break;
    }
    // Some failures change nothing (the release of a file that was only looked at): then the
    // recovery has completed all the same.
    if (failed)
      Recover();
    ExpectRestored();
    EXPECT_FALSE(Exists("ОТЧЕТЫ/.journal"));
    if (HasFailure() || n > 500)
      break;
  }
}

// The start-up recovers before the discovery; a failed recovery still leaves the register and
// the folders, then its error follows.
TEST_F(StoppedReport, StartUpRecoversFirst) {
  WriteJournal(bytes_);
  TMainState state;
  TMemoryLog log;
  StartUp(state, log);
  ExpectRestored();
  EXPECT_FALSE(Exists("ОТЧЕТЫ/.journal"));
}

TEST_F(StoppedReport, FailedRecoveryAtStartUpStillDiscovers) {
  WriteJournal(bytes_);
  WriteBytes(OutUtf8("cut"), "lost");
  MakeFolders("Север");
  WriteBytes("Север/pasport.dat", W("Site=Север\r\nCell=50\r\nNumber1=12345\r\n"));
  std::filesystem::remove_all(DiskPath("ОТЧЕТЫ/Старые"));
  TMainState state;
  TMemoryLog log;
  EXPECT_THROW(StartUp(state, log), IoError);
  EXPECT_EQ(state.ExchangeCount, 1);
  EXPECT_TRUE(Exists("ОТЧЕТЫ/Старые"));
  EXPECT_TRUE(Exists("ОТЧЕТЫ/.journal"));
}

// While another run holds the lock, the start-up leaves the folder to it: that run recovers.
TEST_F(StoppedReport, StartUpLeavesTheFolderToARunThatHoldsIt) {
  WriteJournal(bytes_);
  TRunLock other;
  ASSERT_EQ(other.Take(), TRunLock::Outcome::Held);
  TMainState state;
  TMemoryLog log;
  StartUp(state, log);
  ExpectKept();
  EXPECT_TRUE(Exists("ОТЧЕТЫ/.journal"));
  other.Release();
  StartUp(state, log);
  ExpectRestored();
}

}  // namespace
}  // namespace ern::test
