// The recovery at a start: what a run stopped in the middle of a report left behind, put right.
#include "sorting/recovery.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "files/content_hash.h"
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

// Works in another folder while it lives.
class TCurrentFolder {
 public:
  explicit TCurrentFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~TCurrentFolder() { std::filesystem::current_path(previous_); }
  TCurrentFolder(const TCurrentFolder&) = delete;
  TCurrentFolder& operator=(const TCurrentFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

std::string Out(std::string_view key) {
  return W("ОТЧЕТЫ\\Новые\\") + std::string(key) + ".rpt";
}
std::string OutUtf8(std::string_view key) {
  return "ОТЧЕТЫ/Новые/" + std::string(key) + ".rpt";
}

// A report stopped after it was read to its end: the journal holds entries for an existing file
// (whose end mark the append cut), a short one, and a file the report created, all three changed
// since, and what the report held; the batch was not complete (no commit) unless a test says so.
class StoppedReport : public testing::Test {
 protected:
  void SetUp() override {
    MakeFolders("ОТЧЕТЫ/Новые");
    MakeFolders("ОТЧЕТЫ/Старые");
    WriteBytes("ОТЧЕТЫ/a.rpt", kReportBytes);
    WriteBytes(OutUtf8("cut"), marked_);
    WriteBytes(OutUtf8("short"), "0123");
    TReportJournal journal;
    const std::optional<TReportIdentity> identity = IdentifyReport(W("ОТЧЕТЫ\\a.rpt"));
    ASSERT_TRUE(identity.has_value());
    journal.Begin("a.rpt", *identity);
    for (const char* key : {"cut", "short", "new"})
      journal.Record(Out(key));
    report_ = {"a.rpt", *identity, journal.Entries(), ContentOf(kReportBytes)};
    bytes_ = JournalOf({report_});
    for (const char* key : {"cut", "short", "new"}) {
      LineFile file;
      file.OpenAppend(Out(key), TFailure::Status);
      if (IoStatus() != 0)
        file.OpenNew(Out(key));
      file.WriteLine(std::string(200, 'n'));
      file.CloseFile();
    }
  }
  static TReportContent ContentOf(std::string_view bytes) {
    TContentHash hash;
    hash.Add(bytes.data(), bytes.size());
    return TReportContent{bytes.size(), hash.Digest()};
  }
  static std::string JournalOf(std::vector<TJournalReport> reports) {
    TJournal journal;
    journal.Reports = std::move(reports);
    return JournalBytes(kBatch, journal);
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
  // The recovery of a report that is known by the journal and archived (kept: nothing logged)
  // or not (its changes taken back); either way the journal is gone after it.
  void ExpectRecovery(bool kept) {
    if (kept) {
      EXPECT_EQ(Recover(), std::vector<std::string>{});
      ExpectKept();
    } else {
      EXPECT_EQ(Recover(), kTakenBack);
      ExpectRestored();
    }
    EXPECT_FALSE(Exists("ОТЧЕТЫ/.journal"));
  }
  void WriteJournal(std::string_view bytes) { WriteBytes("ОТЧЕТЫ/.journal", bytes); }
  // The recovery, with the lines it logged (UTF-8).
  std::vector<std::string> Recover() {
    TMemoryLog log;
    RecoverReports(log);
    return LogOf(log);
  }
  void Archive() {
    std::filesystem::rename(DiskPath("ОТЧЕТЫ/a.rpt"), DiskPath("ОТЧЕТЫ/Старые/a.rpt"));
  }

  std::vector<TJournalEntry> JournalEntries() const { return report_.Entries; }

  static constexpr std::string_view kReportBytes = "the report\r\n";
  const std::vector<std::string> kTakenBack = {"Отменена незавершенная обработка a.rpt"};

  TWorkFolder folder_;
  std::string marked_ = std::string(150, 'm') + "\r\n\x1A" + "tail";
  TJournalReport report_;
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
  Archive();
  EXPECT_EQ(Recover(), std::vector<std::string>{});
  ExpectKept();
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
}

// A batch of two whose second move reached the disk and whose first did not (a power cut may keep
// a later change of a folder without an earlier one): the first report's lines are as durable as
// the second's, so its move is finished; sorting it again would write them twice.
TEST_F(StoppedReport, ReportBeforeAnArchivedOneIsArchived) {
  WriteBytes("ОТЧЕТЫ/Старые/b.rpt", "the second\r\n");
  const std::optional<TReportIdentity> second = IdentifyReport(W("ОТЧЕТЫ\\Старые\\b.rpt"));
  ASSERT_TRUE(second.has_value());
  WriteJournal(JournalOf({report_, {"b.rpt", *second, {}, ContentOf("the second\r\n")}}));
  EXPECT_EQ(Recover(), std::vector<std::string>{});
  ExpectKept();
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/a.rpt"), kReportBytes);
}

// A new report under the archived one's name: the archived report keeps its lines, and the
// newcomer is another report, left as it is for the run.
TEST_F(StoppedReport, ArchivedReportKeepsItsLinesWhenANewcomerTakesItsName) {
  WriteJournal(bytes_);
  Archive();
  WriteBytes("ОТЧЕТЫ/a.rpt", "a newcomer\r\n");
  EXPECT_EQ(Recover(), std::vector<std::string>{});
  ExpectKept();
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/a.rpt"), "a newcomer\r\n");
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/a.rpt"), kReportBytes);
  EXPECT_FALSE(Exists("ОТЧЕТЫ/.journal"));
}

// The working folder copied after the stop (a backup restored, a move to another disk): every
// file is new, and the report is known by what it holds: archived, it keeps its lines; pending,
// it is taken back.
TEST_F(StoppedReport, ReportIsKnownByItsBytesInACopyOfTheFolder) {
  const std::filesystem::path copy = std::filesystem::path(folder_.Root()).concat("-copy");
  for (const bool archived : {true, false}) {
    SCOPED_TRACE(archived ? "archived" : "pending");
    WriteJournal(bytes_);
    if (archived)
      Archive();
    std::filesystem::remove_all(copy);
    std::filesystem::copy(folder_.Root(), copy, std::filesystem::copy_options::recursive);
    {
      TCurrentFolder in(copy);
      ExpectRecovery(archived);
    }
    if (archived)
      std::filesystem::rename(DiskPath("ОТЧЕТЫ/Старые/a.rpt"), DiskPath("ОТЧЕТЫ/a.rpt"));
  }
  std::filesystem::remove_all(copy);
}

// The report left "ОТЧЕТЫ" after the run stopped, or another file took its place, or the file
// there is no longer what was read: it is not the report the journal speaks of, whose changes
// are taken back. A copy of its very bytes in the archive is the report, archived.
TEST_F(StoppedReport, ReportThatLeftOrWasReplacedIsTakenBack) {
  const struct {
    const char* name;
    std::function<void()> change;
    bool kept;
  } kChanges[] = {
      {"taken away", [] { std::filesystem::remove(DiskPath("ОТЧЕТЫ/a.rpt")); }, false},
      {"renamed",
       [] { std::filesystem::rename(DiskPath("ОТЧЕТЫ/a.rpt"), DiskPath("ОТЧЕТЫ/b.txt")); }, false},
      {"replaced", [] { WriteBytes("ОТЧЕТЫ/a.rpt", "the other\r\n"); }, false},
      {"grown", [] { WriteBytes("ОТЧЕТЫ/a.rpt", "the report\r\nand more\r\n"); }, false},
      {"grown in the archive",
       [] {
         WriteBytes("ОТЧЕТЫ/Старые/a.rpt", "the report\r\nand more\r\n");
         std::filesystem::remove(DiskPath("ОТЧЕТЫ/a.rpt"));
       },
       false},
      {"copied into the archive",
       [] {
         std::filesystem::copy_file(DiskPath("ОТЧЕТЫ/a.rpt"), DiskPath("ОТЧЕТЫ/Старые/a.rpt"));
         std::filesystem::remove(DiskPath("ОТЧЕТЫ/a.rpt"));
       },
       true},
  };
  const std::string cut = ReadBytes(OutUtf8("cut")), shorter = ReadBytes(OutUtf8("short")),
                    created = ReadBytes(OutUtf8("new"));
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.name);
    WriteBytes("ОТЧЕТЫ/a.rpt", kReportBytes);
    WriteBytes(OutUtf8("cut"), cut);
    WriteBytes(OutUtf8("short"), shorter);
    WriteBytes(OutUtf8("new"), created);
    std::filesystem::remove(DiskPath("ОТЧЕТЫ/Старые/a.rpt"));
    std::filesystem::remove(DiskPath("ОТЧЕТЫ/b.txt"));
    // The journal of the report as it is now, before the change.
    const std::optional<TReportIdentity> identity = IdentifyReport(W("ОТЧЕТЫ\\a.rpt"));
    ASSERT_TRUE(identity.has_value());
    TJournalReport report = report_;
    report.Identity = *identity;
    WriteJournal(JournalOf({report}));
    c.change();
    ExpectRecovery(c.kept);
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
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/a.rpt"), kReportBytes);
}

// A report not read to its end when the run stopped: whatever the folder holds, nothing of it
// can have been archived by the run, and its lines go back out.
TEST_F(StoppedReport, ReportNotReadToItsEndIsTakenBack) {
  TJournalReport unread = report_;
  unread.Content.reset();
  WriteJournal(JournalOf({unread}));
  Archive();
  EXPECT_EQ(Recover(), kTakenBack);
  ExpectRestored();
}

// A journal of the third version (the released one) knows its report by the file it was: the
// archive holding that file keeps the lines, anything else takes them back.
TEST_F(StoppedReport, ThirdVersionJournalGoesByTheFile) {
  TJournal third;
  third.Version = 3;
  TJournalReport report = report_;
  report.Content.reset();
  third.Reports = {report};
  const std::string bytes = JournalBytes(kBatch, third);
  ASSERT_EQ(bytes.rfind("ERN-JOURNAL 3 ", 0), 0u);
  WriteJournal(bytes);
  EXPECT_EQ(Recover(), kTakenBack);
  ExpectRestored();
  WriteJournal(bytes);
  Archive();
  EXPECT_EQ(Recover(), std::vector<std::string>{});
}

// A journal that a later version of the program wrote is left for it: nothing runs meanwhile.
TEST_F(StoppedReport, JournalOfALaterVersionIsLeftAlone) {
  std::string bytes = bytes_;
  bytes[std::string_view("ERN-JOURNAL ").size()] = '9';
  WriteJournal(bytes);
  try {
    Recover();
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), winerr::kNotSupported.Code());
    EXPECT_EQ(e.Path(), W("ОТЧЕТЫ"));
  }
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/.journal"), bytes);
  ExpectKept();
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
      JournalHeader(kBatch).size() + JournalReportLine(kBatch, "a.rpt", report_.Identity).size();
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
