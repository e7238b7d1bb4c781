// The watcher's loop over a real working folder, the real core and platform, with a fake clock
// and a timeline of what happens around it (watch_support.h).
#include "watch/watcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/fault_platform.h"
#include "files/texts.h"
#include "sorting/main_state.h"
#include "sorting/report_run.h"
#include "sorting/run_lock.h"
#include "tests/watch/watch_support.h"

namespace ern::test {
namespace {

std::vector<std::string> Records(std::string_view date, int count, int first = 0) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i)
    records.push_back(Record(date, "42101", first + i));
  return records;
}

class WatcherTest : public ::testing::Test {
 protected:
  WatcherTest() {
    MakeFolders("ОТЧЕТЫ/Новые");
    MakeFolders("ОТЧЕТЫ/Старые");
    settings_.SortMode = SortModeNamed("date").value();
    settings_.Settle = 2s;
  }

  void Watch() {
    // A watcher that runs without end (taking a report that fails again and again, say) is
    // stopped, and fails the test by what it said.
    output_.TooMuch = [this] { watch_.RequestStop(); };
    watch::TWatcher watcher(settings_, clock_, watch_, output_);
    watcher.Run();
  }

  // At 1 s another run takes the folder's lock (*other) and a report of five records lands.
  void ReportLandsWhileHeldBy(std::optional<TRunLock>* other) {
    watch_.At(1s, [this, other] {
      other->emplace();
      EXPECT_EQ((*other)->Take(), TRunLock::Outcome::Held);
      WriteBytes("ОТЧЕТЫ/отчет.rpt", ReportOf(Records("06.03.2024", 5)));
      return ReportsChanged({"отчет.rpt"});
    });
  }

  TWorkFolder folder_;
  TFakeClock clock_;
  TFakeWatch watch_{clock_};
  TMemoryOutput output_{clock_};
  watch::TWatchSettings settings_;
};

// A transfer writes the report over four seconds, holding it open, and closes it: the watcher
// takes it once, whole, after the closing and the settle time, not before.
TEST_F(WatcherTest, AReportWrittenSlowlyIsTakenWholeOnceAfterItsWriterClosesIt) {
  const std::string bytes = ReportOf(Records("01.03.2024", 40));
  std::optional<TSlowWriter> writer;
  watch_.At(1s, [&] {
    writer.emplace("ОТЧЕТЫ/медленный.rpt");
    return ReportsChanged({"медленный.rpt"});  // the name came
  });
  // A part every 0.4 s; the system tells of none of the writes.
  constexpr int kParts = 10;
  for (int part = 0; part < kParts; ++part) {
    watch_.At(1s + 400ms * part, [&, part] {
      const std::size_t size = bytes.size() / kParts;
      writer->Write(bytes.substr(size * part, part + 1 == kParts ? std::string::npos : size));
      return TFolderChanges{};
    });
  }
  // Written in full, and still open for three seconds more: the settle time has passed, but a
  // program holds it open for writing.
  watch_.At(8s, [&] {
    EXPECT_FALSE(Exists("ОТЧЕТЫ/Старые/медленный.rpt")) << "taken while its writer held it";
    writer->Close();
    return ReportsChanged({"медленный.rpt"});  // the closing of a written file is told
  });
  watch_.StopAt(30s);
  Watch();

  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/медленный.rpt"), bytes);
  ExpectOutputsHoldOnce({"медленный.rpt"});
  EXPECT_EQ(output_.Count("----- Обработка медленный.rpt"), 1) << output_.All();
  // Taken after the closing: at once, since its bytes had not changed for the settle time.
  const long long taken = output_.TimeOf("----- Обработка медленный.rpt");
  EXPECT_GE(taken, 8000);
  EXPECT_LE(taken, 8000 + 2000);
  EXPECT_TRUE(output_.Errors.empty()) << output_.All();
}

// A writer that opens and closes the file for each part (nobody holds it in between): the
// settle time alone keeps the watcher off it until the last part is two seconds old.
TEST_F(WatcherTest, AReportIsTakenOnlyOnceItHasNotChangedForTheSettleTime) {
  const std::string bytes = ReportOf(Records("01.03.2024", 30));
  constexpr int kParts = 6;
  for (int part = 0; part < kParts; ++part) {
    watch_.At(1s + 1500ms * part, [&, part] {
      const std::size_t size = bytes.size() / kParts;
      TSlowWriter writer("ОТЧЕТЫ/частями.rpt");
      writer.Write(bytes.substr(size * part, part + 1 == kParts ? std::string::npos : size));
      return ReportsChanged({"частями.rpt"});
    });
    // Something else in the folder in between: the watcher looks, and must leave it be.
    watch_.At(2s + 1500ms * part, [] { return ReportsChanged({"другое.txt"}); });
  }
  watch_.StopAt(30s);
  Watch();

  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/частями.rpt"), bytes);
  ExpectOutputsHoldOnce({"частями.rpt"});
  EXPECT_EQ(output_.Count("----- Обработка частями.rpt"), 1) << output_.All();
  const long long last_part = 1000 + 1500 * (kParts - 1);
  EXPECT_GE(output_.TimeOf("----- Обработка частями.rpt"), last_part + 2000);
  EXPECT_LE(output_.TimeOf("----- Обработка частями.rpt"), last_part + 2000 + 500);
}

// Idle, the watcher blocks until the next minute's listing and prints nothing; a report that
// nobody told of (a network folder) is found by that listing.
TEST_F(WatcherTest, IdleItWaitsAMinuteAtATimeAndAListingFindsWhatNobodyTold) {
  WriteBytes("ОТЧЕТЫ/первый.rpt", ReportOf(Records("01.03.2024", 3)));
  watch_.At(100s, [] {
    WriteBytes("ОТЧЕТЫ/второй.rpt", ReportOf(Records("02.03.2024", 3)));
    return TFolderChanges{};  // not told
  });
  watch_.StopAt(10min);
  Watch();

  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), (std::vector<std::string>{"второй.rpt", "первый.rpt"}));
  ExpectOutputsHoldOnce({"второй.rpt", "первый.rpt"});
  // The second report: at the listing after it came (at 120 s), and its settle time after.
  EXPECT_GE(output_.TimeOf("----- Обработка второй.rpt"), 122000);
  EXPECT_LE(output_.TimeOf("----- Обработка второй.rpt"), 122000 + 200);
  // After the last run nothing more is said, and every wait lasts until the next listing.
  EXPECT_LE(output_.LineTimes.back(), 122000 + 200);
  ASSERT_GT(watch_.Timeouts.size(), 8u);
  for (std::size_t i = 0; i < watch_.Timeouts.size(); ++i) {
    if (watch_.WaitTimes[i] > 123000) {
      EXPECT_GE(watch_.Timeouts[i], 59s) << "a wait at " << watch_.WaitTimes[i] << " ms";
    }
  }
  // No "no reports" at the listings: a wait says nothing.
  EXPECT_EQ(output_.Count("Файлов отчетов нет"), 0) << output_.All();
  EXPECT_EQ(output_.Count("===== "), 3) << output_.All();  // the start and two runs
  EXPECT_LE(watch_.Timeouts.size(), 20u);
}

// A stop asked for while a report is under way: that report is finished and archived, no other
// is taken, and the watcher ends.
TEST_F(WatcherTest, AStopDuringAReportFinishesItAndTakesNoOther) {
  for (const char* name : {"1.rpt", "2.rpt", "3.rpt"})
    WriteBytes(std::string("ОТЧЕТЫ/") + name, ReportOf(Records("05.03.2024", 2000)));
  output_.OnLine = [&](const std::string& line) {
    if (line.starts_with("----- Обработка "))
      watch_.RequestStop();
  };
  watch_.StopAt(1h);
  Watch();

  ASSERT_EQ(output_.Count("----- Обработка "), 1) << output_.All();
  const std::vector<std::string> archived = Entries("ОТЧЕТЫ/Старые");
  ASSERT_EQ(archived.size(), 1u);
  ExpectOutputsHoldOnce(archived);
  EXPECT_EQ(Entries("ОТЧЕТЫ").size(), 4u);  // two reports pending beside the two folders
  EXPECT_EQ(output_.Count("Обработано файлов отчетов: 1"), 1) << output_.All();
  EXPECT_LT(clock_.Millis(), 3000);  // it did not wait for anything more
}

// Another run holds the folder (the window, a scheduled ern-batch) when a report is ready: the
// watcher waits for its turn without a word, and takes the report once the lock is free.
TEST_F(WatcherTest, ARunThatHoldsTheFolderIsWaitedFor) {
  std::optional<TRunLock> other;
  ReportLandsWhileHeldBy(&other);
  watch_.At(10s, [&] {
    EXPECT_FALSE(Exists("ОТЧЕТЫ/Старые/отчет.rpt"));
    other.reset();  // the other run ends
    return TFolderChanges{};
  });
  watch_.StopAt(1min);
  Watch();

  EXPECT_TRUE(output_.Errors.empty()) << output_.All();
  ExpectOutputsHoldOnce({"отчет.rpt"});
  EXPECT_EQ(output_.Count("----- Обработка отчет.rpt"), 1) << output_.All();
  EXPECT_GE(output_.TimeOf("----- Обработка отчет.rpt"), 10000);
  EXPECT_LE(output_.TimeOf("----- Обработка отчет.rpt"), 11000);
}

// The other run's lock file going (as the system tells it) ends the wait at once.
TEST_F(WatcherTest, TheLockToldFreeEndsTheWaitForIt) {
  std::optional<TRunLock> other;
  ReportLandsWhileHeldBy(&other);
  watch_.At(10500ms, [&] {
    other.reset();
    TFolderChanges told;
    told.Reports = true;
    told.Names.insert(".lock");
    return told;
  });
  watch_.StopAt(1min);
  Watch();

  ExpectOutputsHoldOnce({"отчет.rpt"});
  EXPECT_EQ(output_.TimeOf("----- Обработка отчет.rpt"), 10500);
}

// Between two of the watcher's runs the folder is free: an ordinary run (the window's button)
// goes ahead and takes what it finds.
TEST_F(WatcherTest, AnOrdinaryRunGoesBetweenTheWatchersRuns) {
  WriteBytes("ОТЧЕТЫ/первый.rpt", ReportOf(Records("07.03.2024", 4)));
  watch_.At(30s, [] {
    WriteBytes("ОТЧЕТЫ/окно.rpt", ReportOf(Records("08.03.2024", 4)));
    TMainState state;
    state.SortMode = SortModeNamed("date").value();
    TMemoryLog log;
    EXPECT_NO_THROW(ProcessReports(state, log));
    EXPECT_TRUE(Exists("ОТЧЕТЫ/Старые/окно.rpt"));
    return ReportsChanged({"окно.rpt"});
  });
  watch_.StopAt(2min);
  Watch();

  ExpectOutputsHoldOnce({"окно.rpt", "первый.rpt"});
  EXPECT_EQ(output_.Count("----- Обработка первый.rpt"), 1) << output_.All();
  EXPECT_EQ(output_.Count("----- Обработка окно.rpt"), 0) << output_.All();
  EXPECT_TRUE(output_.Errors.empty()) << output_.All();
}

// Refuses to open one report for reading while told to: a report the watcher's user may not read,
// until the staff give it the right (a change of its attributes alone, which its facts do not
// show, and which the system tells by its name).
class TRefusingPlatform : public TFaultPlatform {
 public:
  explicit TRefusingPlatform(std::string path) : path_(std::move(path)) {}
  WinError Open(const std::string& path, TFileAccess access, TFileCreation creation,
                Handle* out) override {
    if (Refusing && path == path_ && access == TFileAccess::Hold)
      return winerr::kAccessDenied;
    return TFaultPlatform::Open(path, access, creation, out);
  }
  bool Refusing = true;

 private:
  std::string path_;
};

TEST_F(WatcherTest, AFailedReportThatANotificationNamesIsTriedAgain) {
  WriteBytes("ОТЧЕТЫ/закрытый.rpt", ReportOf(Records("10.03.2024", 3)));
  TRefusingPlatform refusing(std::string("ОТЧЕТЫ\\закрытый.rpt"_w));
  const TScopedPlatform use(refusing);
  watch_.At(10s, [&] {
    EXPECT_TRUE(Exists("ОТЧЕТЫ/закрытый.rpt"));
    refusing.Refusing = false;
    return ReportsChanged({"закрытый.rpt"});
  });
  watch_.StopAt(20s);
  Watch();

  ASSERT_EQ(output_.Errors.size(), 1u) << output_.All();
  EXPECT_EQ(MessageAndPath(output_.Errors[0]), "File access denied.\nОТЧЕТЫ\\закрытый.rpt");
  ExpectOutputsHoldOnce({"закрытый.rpt"});
  EXPECT_GE(output_.TimeOf("Обработано файлов отчетов: 1"), 10000);
}

// Appends to a report right after the watcher's first look found nobody writing it: a writer that
// comes back in the instant between the look and the run.
class TLateWriterPlatform : public TFaultPlatform {
 public:
  explicit TLateWriterPlatform(std::string path) : path_(std::move(path)) {}
  WinError Open(const std::string& path, TFileAccess access, TFileCreation creation,
                Handle* out) override {
    const WinError e = TFaultPlatform::Open(path, access, creation, out);
    if (!e && path == path_ && access == TFileAccess::Hold && !written_)
      probe_ = *out;
    return e;
  }
  WinError Close(Handle h) override {
    const WinError e = TFaultPlatform::Close(h);
    if (probe_ && *probe_ == h) {
      probe_.reset();
      written_ = true;
      TSlowWriter("ОТЧЕТЫ/поздний.rpt").Write(W(Record("11.03.2024", "42101", 99)) + "\r\n");
    }
    return e;
  }

 private:
  std::string path_;
  std::optional<Handle> probe_;
  bool written_ = false;
};

// The watcher looks again at the moment it acts: a report written after the look that found it
// settled settles anew.
TEST_F(WatcherTest, AReportWrittenBetweenTheLookAndTheRunSettlesAnew) {
  WriteBytes("ОТЧЕТЫ/поздний.rpt", ReportOf(Records("11.03.2024", 3)));
  TLateWriterPlatform late(std::string("ОТЧЕТЫ\\поздний.rpt"_w));
  const TScopedPlatform use(late);
  watch_.StopAt(1min);
  Watch();

  EXPECT_EQ(RecordsOf(ReadBytes("ОТЧЕТЫ/Старые/поздний.rpt")).size(), 4u);
  ExpectOutputsHoldOnce({"поздний.rpt"});
  EXPECT_EQ(output_.Count("----- Обработка поздний.rpt"), 1) << output_.All();
  // Settled at 2 s, written then: taken two seconds later.
  EXPECT_GE(output_.TimeOf("----- Обработка поздний.rpt"), 4000);
}

std::string Passport(std::string_view site) {
  return W("Site=" + std::string(site) + "\r\nCell=50\r\nNumber1=42101\r\n");
}

// A report the archive holds the name of waits for the archive or for itself: a passport that
// changes meanwhile does not bring it back (only a failure on an output file might be mended so).
TEST_F(WatcherTest, AnArchiveCollisionIsNotTriedAgainWhenThePassportsChange) {
  WriteBytes("ОТЧЕТЫ/Старые/двойник.rpt", ReportOf(Records("01.01.2024", 1)));
  WriteBytes("ОТЧЕТЫ/двойник.rpt", ReportOf(Records("12.03.2024", 2)));
  watch_.At(10s, [] {
    WriteBytes("Северная/pasport.dat", Passport("Северная"));
    return ExchangesChanged();
  });
  watch_.StopAt(3min);
  Watch();

  EXPECT_EQ(output_.Count("Северная : 42101"), 1) << output_.All();
  EXPECT_EQ(output_.Count("----- Обработка двойник.rpt"), 1) << output_.All();
  EXPECT_EQ(output_.Errors.size(), 1u) << output_.All();
}

// A passport added, changed or mended is read before the next run; a change told that changed
// no passport reads nothing; a report that failed on a key from the register goes again once the
// register has been read anew.
TEST_F(WatcherTest, TheRegisterIsReadAgainWhenAPassportChanges) {
  settings_.SortMode = SortModeNamed("exchange").value();
  WriteBytes("ОТЧЕТЫ/до.rpt", ReportOf(Records("09.03.2024", 2)));
  watch_.At(10s, [] {
    WriteBytes("Северная/pasport.dat", Passport("Северная"));
    return ExchangesChanged();
  });
  watch_.At(12s, [] {
    WriteBytes("ОТЧЕТЫ/после.rpt", ReportOf(Records("09.03.2024", 2, 10)));
    return ReportsChanged({"после.rpt"});
  });
  watch_.At(20s, [] { return ExchangesChanged(); });  // nothing changed
  // A device name for a site: the key names no file, and the report fails until it is mended.
  watch_.At(30s, [] {
    WriteBytes("Северная/pasport.dat", Passport("CON"));
    return TFolderChanges{};  // not told: the listing at 60 s finds it
  });
  watch_.At(70s, [] {
    WriteBytes("ОТЧЕТЫ/устройство.rpt", ReportOf(Records("09.03.2024", 2, 20)));
    return ReportsChanged({"устройство.rpt"});
  });
  watch_.At(90s, [] {
    WriteBytes("Северная/pasport.dat", Passport("Южная"));
    return ExchangesChanged();
  });
  watch_.StopAt(3min);
  Watch();

  EXPECT_EQ(RecordsOf(ReadBytes("ОТЧЕТЫ/Новые/АТС 42101.rpt")),
            RecordsOf(ReadBytes("ОТЧЕТЫ/Старые/до.rpt")));
  EXPECT_EQ(RecordsOf(ReadBytes("ОТЧЕТЫ/Новые/Северная.rpt")),
            RecordsOf(ReadBytes("ОТЧЕТЫ/Старые/после.rpt")));
  EXPECT_EQ(RecordsOf(ReadBytes("ОТЧЕТЫ/Новые/Южная.rpt")),
            RecordsOf(ReadBytes("ОТЧЕТЫ/Старые/устройство.rpt")));
  EXPECT_EQ(output_.Count("АТС не найдены"), 1) << output_.All();
  EXPECT_EQ(output_.Count("Северная : 42101"), 1) << output_.All();
  EXPECT_EQ(output_.Count("CON : 42101"), 1) << output_.All();
  EXPECT_EQ(output_.Count("Южная : 42101"), 1) << output_.All();
  EXPECT_GE(output_.TimeOf("CON : 42101"), 60000);
  ASSERT_EQ(output_.Errors.size(), 1u) << output_.All();
  EXPECT_EQ(MessageAndPath(output_.Errors[0]), "I/O error 123.\nОТЧЕТЫ\\Новые\\CON.rpt");
  EXPECT_EQ(output_.Count("----- Обработка устройство.rpt"), 2) << output_.All();
}

struct TFailureCase {
  std::string Name;
  // Lays the report that fails (ОТЧЕТЫ/плохой.rpt) and whatever makes it fail.
  std::function<void()> Lay;
  std::string Error;  // the error printed for it: its message and path
  // Mends the cause at 20 s; what the system tells then (empty where nothing is told, and only
  // the minute's listing finds the change).
  std::function<TFolderChanges()> Mend;
};

void PrintTo(const TFailureCase& c, std::ostream* out) {
  *out << c.Name;
}

class WatcherFailureTest : public WatcherTest,
                           public ::testing::WithParamInterface<TFailureCase> {};

// The report that fails does not hold up those after it; it is said once, waits while nothing
// changes (also across listings), and is tried again once its cause is mended.
TEST_P(WatcherFailureTest, AFailedReportWaitsForAChangeAndTheOthersGoOn) {
  GetParam().Lay();
  for (const char* name : {"а.rpt", "б.rpt", "в.rpt"})
    WriteBytes(std::string("ОТЧЕТЫ/") + name, ReportOf(Records("03.03.2024", 2)));
  watch_.At(19s, [] {
    // Everything else is done and the bad one is still pending, its lines taken back.
    EXPECT_EQ(Entries("ОТЧЕТЫ/Старые").size(), Exists("ОТЧЕТЫ/Старые/плохой.rpt") ? 4u : 3u);
    EXPECT_TRUE(Exists("ОТЧЕТЫ/плохой.rpt"));
    ExpectOutputsHoldOnce({"а.rpt", "б.rpt", "в.rpt"});
    return TFolderChanges{};
  });
  watch_.At(20s, GetParam().Mend);
  watch_.StopAt(5min);
  Watch();

  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
  ExpectOutputsHoldOnce({"а.rpt", "б.rpt", "в.rpt", "плохой.rpt"});
  // Tried at the start and once after the mending, never in between.
  EXPECT_EQ(output_.Count("----- Обработка плохой.rpt"), 2) << output_.All();
  ASSERT_EQ(output_.Errors.size(), 1u) << output_.All();
  EXPECT_EQ(MessageAndPath(output_.Errors[0]), GetParam().Error);
  const long long retried = output_.LineTimes[output_.Lines.size() - 1];
  EXPECT_GE(retried, 20000);
}

const std::string kArchived = "ОТЧЕТЫ/Старые/плохой.rpt";

// A report whose name the archive holds already.
void LayReportTheArchiveHolds() {
  WriteBytes(kArchived, ReportOf(Records("01.01.2024", 1)));
  WriteBytes("ОТЧЕТЫ/плохой.rpt", ReportOf(Records("04.03.2024", 3)));
}

// The staff move the archived file of that name out of the archive.
void TakeTheArchivedAway() {
  std::filesystem::rename(std::u8string(u8"ОТЧЕТЫ/Старые/плохой.rpt"),
                          std::u8string(u8"прежний.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, WatcherFailureTest,
    ::testing::Values(
        // The archive holds the name already: the staff take that file away.
        TFailureCase{"ArchiveHoldsTheName", LayReportTheArchiveHolds,
                     "I/O error 183.\nОТЧЕТЫ\\плохой.rpt",
                     [] {
                       TakeTheArchivedAway();
                       return ArchiveChanged({"плохой.rpt"});
                     }},
        // The same, told by nobody: the listing finds the archive entry gone.
        TFailureCase{"ArchiveMendedUntold", LayReportTheArchiveHolds,
                     "I/O error 183.\nОТЧЕТЫ\\плохой.rpt",
                     [] {
                       TakeTheArchivedAway();
                       return TFolderChanges{};
                     }},
        // A call date with a control byte names no file: the report is written anew.
        TFailureCase{"KeyNamesNoFile",
                     [] {
                       std::string bad = W(Record("04.03.2024", "42101", 1));
                       bad[1] = '\x01';
                       WriteBytes("ОТЧЕТЫ/плохой.rpt", bad + "\r\n");
                     },
                     "I/O error 123.\nОТЧЕТЫ\\Новые\\0\\x01.03.2024.rpt",
                     [] {
                       WriteBytes("ОТЧЕТЫ/плохой.rpt", ReportOf(Records("04.03.2024", 3)));
                       return TFolderChanges{};
                     }}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace ern::test
