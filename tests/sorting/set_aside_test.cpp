// Replaced files set aside: the output files and the log are those of a pool that closes every
// replaced file at once, and a system that runs out of open files only makes the pool set fewer
// aside.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/fault_platform.h"
#ifndef _WIN32
#include "files/posix/posix_platform.h"
#endif
#include "sorting/output_pool.h"
#include "sorting/report_run.h"
#include "tests/sorting/sorting_support.h"
#include "tests/support/output_files_platform.h"

namespace ern::test {
namespace {

// The output files' platform that can note the writes made by the time a report is read.
class OpenFiles : public TOutputFilesPlatform {
 public:
  OpenFiles(std::size_t most_open, std::size_t limit_outputs, TPlatform& inner = NativePlatform())
      : TOutputFilesPlatform(most_open, limit_outputs, inner) {}
  // A report is looked at once it is read to its end: where asked, the writes made by then are
  // noted.
  WinError CheckHeld(Handle h, const std::string& path) override {
    if (NoteWritesAtNextCheck) {
      NoteWritesAtNextCheck = false;
      WritesAtCheck = Calls(Op::Write);
    }
    return TFaultPlatform::CheckHeld(h, path);
  }
  bool NoteWritesAtNextCheck = false;
  std::uint64_t WritesAtCheck = 0;
};

struct Outcome {
  std::map<std::string, std::string> Outputs;  // name -> bytes
  std::vector<std::string> Log;
  std::vector<std::string> Archived;
  int Refused = 0;
};

std::vector<TExchange> Exchanges() {
  return {{"Север", "11111", ""}, {"Юг", "22222", ""}};
}

// The lines of a report over 56 dates of two exchanges: 56 keys, far more than the slots,
// and mostly the same keys in every report, in another order.
std::vector<std::string> ReportLines(int report) {
  std::vector<std::string> lines;
  for (int i = 0; i < 120; ++i) {
    const int day = 1 + ((i + 14 * report) * 5) % 28;
    const std::string date =
        (day < 10 ? "0" : "") + std::to_string(day) + (i % 3 == 0 ? ".02.2024" : ".03.2024");
    lines.push_back(Rec(date, i % 2 == 0 ? "11111" : "22222", " " + std::to_string(i)));
  }
  return lines;
}

std::map<std::string, std::string> OutputFiles() {
  std::map<std::string, std::string> outputs;
  for (const std::string& name : Entries("ОТЧЕТЫ/Новые"))
    outputs[name] = ReadBytes("ОТЧЕТЫ/Новые/" + name);
  return outputs;
}

// Three reports, the second and third meeting the files of the first.
Outcome RunReports(std::size_t most_open, std::size_t limit_outputs = SIZE_MAX) {
  TWorkFolder folder;
  MakeReportFolders();
  for (int report = 0; report < 3; ++report)
    WriteBytes(Pending("r" + std::to_string(report) + ".rpt"), FileOf(ReportLines(report)));
  SetRandomState(0);
  OpenFiles platform(most_open, limit_outputs);
  TMemoryLog log;
  {
    TScopedPlatform use(platform);
    ProcessReports(Register(Exchanges(), 2), log);
  }
  Outcome outcome;
  outcome.Outputs = OutputFiles();
  outcome.Log = LogOf(log);
  outcome.Archived = Entries("ОТЧЕТЫ/Старые");
  outcome.Refused = platform.Refused;
  return outcome;
}

TEST(SetAside, TheSameFilesAndLogAsClosingEachReplacedFile) {
  const Outcome closing = RunReports(0);
  const Outcome setting_aside = RunReports(1000);
  ASSERT_GT(closing.Outputs.size(), 50u);
  EXPECT_EQ(setting_aside.Outputs, closing.Outputs);
  EXPECT_EQ(setting_aside.Log, closing.Log);
  EXPECT_EQ(setting_aside.Archived, closing.Archived);
  EXPECT_EQ(closing.Archived.size(), 3u);
}

TEST(SetAside, ASystemOutOfOpenFilesOnlyMakesItSetFewerAside) {
  const Outcome closing = RunReports(0);
  const Outcome short_of_files = RunReports(1000, 40);
  EXPECT_GT(short_of_files.Refused, 0);
  EXPECT_EQ(short_of_files.Outputs, closing.Outputs);
  EXPECT_EQ(short_of_files.Log, closing.Log);
  EXPECT_EQ(short_of_files.Archived, closing.Archived);
}

// Changes the report once it has been read ahead, before the lines are routed: the second half
// of its lines move from one exchange to the other (the same length, so the same place in the
// file). Nothing the read-ahead met may stand in for what the lines now hold. A platform without
// leases, as where another owner's report cannot be leased: the write goes through at once.
class ChangedAfterReadingAhead : public OpenFiles {
 public:
  explicit ChangedAfterReadingAhead(TPlatform& unleased) : OpenFiles(1000, SIZE_MAX, unleased) {}
  WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) override {
    const WinError e = OpenFiles::Read(h, buf, size, got);
    read_ahead_ = read_ahead_ || size > LineFile::kBufferSize;
    return e;
  }
  WinError Write(Handle h, const char* buf, std::uint32_t size) override {
    if (read_ahead_ && !changed_) {
      changed_ = true;
      std::string bytes = ReadBytes(Pending("r0.rpt"));
      for (std::size_t at = bytes.size() / 2; (at = bytes.find("11111", at)) != std::string::npos;)
        bytes.replace(at, 5, "22222");
      WriteBytes(Pending("r0.rpt"), bytes);
    }
    return OpenFiles::Write(h, buf, size);
  }
  bool Changed() const { return changed_; }

 private:
  bool read_ahead_ = false;
  bool changed_ = false;
};

// The report changed after its read-ahead is taken back once it is read: it stays pending, and
// the next run sorts it as it is now, every line where its own bytes send it.
TEST(SetAside, LinesAreRoutedByWhatTheyHoldWhenTheReportChangedAfterItsReadAhead) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows lets no program write a report while the run reads it";
#else
  std::map<std::string, std::string> changed;
  {
    TWorkFolder folder;
    MakeReportFolders();
    WriteBytes(Pending("r0.rpt"), FileOf(ReportLines(0)));
    SetRandomState(0);
    TPosixPlatform unleased({.leases = false});
    ChangedAfterReadingAhead platform(unleased);
    TMemoryLog log;
    {
      TScopedPlatform use(platform);
      ProcessReports(Register(Exchanges(), 2), log);
    }
    ASSERT_TRUE(platform.Changed());
    EXPECT_EQ(OutputFiles(), (std::map<std::string, std::string>{}));
    EXPECT_TRUE(Exists(Pending("r0.rpt")));
    EXPECT_EQ(LogOf(log).back(), "Обработано файлов отчетов: 0");
    EXPECT_EQ(LogOf(log)[LogOf(log).size() - 2], "Отменена обработка измененного отчета r0.rpt");
    TMemoryLog again;
    ProcessReports(Register(Exchanges(), 2), again);
    changed = OutputFiles();
  }
  // Every line went where its own bytes, as they were read, send it.
  std::size_t lines = 0;
  std::size_t moved = 0;
  for (const auto& [name, bytes] : changed) {
    for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2)
      ++lines;
    const bool south = name.starts_with("Юг");
    for (std::size_t at = 0; (at = bytes.find(south ? "11111" : "22222", at)) != std::string::npos;
         ++at)
      ++moved;
  }
  EXPECT_EQ(lines, ReportLines(0).size());
  EXPECT_EQ(moved, 0u) << "a line went to the file its key had before the change";
#endif
}

// A log that makes the nth write from the start of one report on fail with a full disk (none
// where nth is 0), and notes how many writes had been made when that report began and when the
// reports were all read (the batch's end follows: its files are handed over and made durable).
class FailingLog : public TMemoryLog {
 public:
  FailingLog(OpenFiles& faults, std::string report, std::uint64_t nth)
      : faults_(faults), report_(std::move(report)), nth_(nth) {}
  void Append(std::string_view line) override {
    TMemoryLog::Append(line);
    if (U(line) != "----- Обработка " + report_)
      return;
    WritesBefore = faults_.Calls(TFaultPlatform::Op::Write);
    faults_.NoteWritesAtNextCheck = true;
    if (nth_ > 0)
      faults_.FailAt(TFaultPlatform::Op::Write, nth_, winerr::kDiskFull);
  }
  std::uint64_t WritesBefore = 0;

 private:
  OpenFiles& faults_;
  std::string report_;
  std::uint64_t nth_;
};

struct Writes {
  std::uint64_t Reading = 0;  // of the second report, while it is read
  std::uint64_t All = 0;      // from the start of the second report to the end of the run
};

// Two reports of the same keys; the second one's nth write fails (none where nth is 0).
Writes RunFailing(std::uint64_t nth) {
  MakeReportFolders();
  WriteBytes(Pending("r0.rpt"), FileOf(ReportLines(0)));
  WriteBytes(Pending("r1.rpt"), FileOf(ReportLines(1)));
  SetRandomState(0);
  OpenFiles platform(1000, SIZE_MAX);
  FailingLog log(platform, "r1.rpt", nth);
  TScopedPlatform use(platform);
  if (nth == 0)
    ProcessReports(Register(Exchanges(), 2), log);
  else
    EXPECT_THROW(ProcessReports(Register(Exchanges(), 2), log), IoError);
  return {platform.WritesAtCheck - log.WritesBefore,
          platform.Calls(TFaultPlatform::Op::Write) - log.WritesBefore};
}

// The output files of a run over the reports, from an empty folder.
std::map<std::string, std::string> OutputsOf(int reports) {
  TWorkFolder folder;
  MakeReportFolders();
  for (int report = 0; report < reports; ++report)
    WriteBytes(Pending("r" + std::to_string(report) + ".rpt"), FileOf(ReportLines(report)));
  SetRandomState(0);
  TMemoryLog log;
  ProcessReports(Register(Exchanges(), 2), log);
  return OutputFiles();
}

// The second report fails, at one write after another (of the journal and of output files), after
// the first one's lines went into files now set aside, some still in their buffers. While it is
// read, the first report is archived with every one of its lines and the second is taken back
// whole; at the batch's end, where the first report's last bytes are handed over too, the batch
// is taken back whole. Either way the next run leaves every line exactly once.
TEST(SetAside, AFailedReportLeavesTheLinesOfTheReportBeforeIt) {
  const std::map<std::string, std::string> first_alone = OutputsOf(1);
  const std::map<std::string, std::string> both = OutputsOf(2);
  Writes writes;
  {
    TWorkFolder folder;
    writes = RunFailing(0);
  }
  ASSERT_GT(writes.Reading, 8u);
  ASSERT_GT(writes.All, writes.Reading);
  const std::uint64_t read = writes.Reading;
  for (const std::uint64_t nth :
       {std::uint64_t{1}, std::uint64_t{2}, read / 4, read / 2, read * 3 / 4, read, read + 1,
        (read + writes.All) / 2, writes.All}) {
    SCOPED_TRACE("write " + std::to_string(nth) + " of " + std::to_string(writes.All) + ", " +
                 std::to_string(read) + " while the report is read");
    TWorkFolder folder;
    RunFailing(nth);
    EXPECT_TRUE(Exists(Pending("r1.rpt")));
    if (nth <= read) {
      EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), std::vector<std::string>{"r0.rpt"});
      EXPECT_EQ(OutputFiles(), first_alone);
    } else {
      EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), std::vector<std::string>{});
      EXPECT_TRUE(Exists(Pending("r0.rpt")));
      EXPECT_EQ(OutputFiles(), (std::map<std::string, std::string>{}));
    }
    TMemoryLog again;
    ProcessReports(Register(Exchanges(), 2), again);
    EXPECT_EQ(OutputFiles(), both);
  }
}

// A full disk refuses the bytes the first report left in the buffers of files that the second
// report has not touched when it fails, while bytes written over old ones still go (as a restore
// writes them): the first report cannot be archived without those bytes, so the batch is taken
// back whole, and the next run leaves every line exactly once.
class AppendsRefused : public OpenFiles {
 public:
  AppendsRefused() : OpenFiles(1000, SIZE_MAX) {}
  void RefuseFrom(std::uint64_t nth) { refuse_from_ = nth; }
  WinError Open(const std::string& path, TFileAccess access, TFileCreation creation,
                Handle* out) override {
    const WinError e = OpenFiles::Open(path, access, creation, out);
    if (!e && refusing_)
      opened_after_.insert(*out);
    return e;
  }
  WinError Write(Handle h, const char* buf, std::uint32_t size) override {
    if (refuse_from_ > 0 && ++writes_ >= refuse_from_)
      refusing_ = true;
    if (refusing_ && opened_after_.count(h) == 0)
      return winerr::kDiskFull;
    return OpenFiles::Write(h, buf, size);
  }

 private:
  std::uint64_t refuse_from_ = 0;
  std::uint64_t writes_ = 0;
  bool refusing_ = false;
  std::set<Handle> opened_after_;
};

// The first report begins with lines of dates that the second report does not have: their files
// are set aside, their last bytes still buffered, and the second report takes no entry for them.
std::vector<std::string> FirstReportWithDatesOfItsOwn() {
  std::vector<std::string> lines;
  for (int day = 10; day < 16; ++day)
    lines.push_back(Rec(std::to_string(day) + ".12.2023", "11111", " own"));
  for (const std::string& line : ReportLines(0))
    lines.push_back(line);
  return lines;
}

void WriteTwoReports() {
  MakeReportFolders();
  WriteBytes(Pending("r0.rpt"), FileOf(FirstReportWithDatesOfItsOwn()));
  WriteBytes(Pending("r1.rpt"), FileOf(ReportLines(1)));
  SetRandomState(0);
}

TEST(SetAside, AFullDiskThatKeepsTheFirstReportsLastBytesTakesTheBatchBack) {
  std::map<std::string, std::string> both;
  {
    TWorkFolder folder;
    WriteTwoReports();
    TMemoryLog log;
    ProcessReports(Register(Exchanges(), 2), log);
    both = OutputFiles();
  }
  TWorkFolder folder;
  WriteTwoReports();
  {
    AppendsRefused platform;
    TScopedPlatform use(platform);
    // Refused from the second report's first replacement on: by then its journal entries are
    // durable.
    class Arm : public TMemoryLog {
     public:
      explicit Arm(AppendsRefused& p) : p_(p) {}
      void Append(std::string_view line) override {
        TMemoryLog::Append(line);
        if (U(line) == "----- Обработка r1.rpt")
          seen_r1_ = true;
        if (seen_r1_ && U(line).starts_with("Заменен")) {
          seen_r1_ = false;
          p_.RefuseFrom(1);
        }
      }

     private:
      AppendsRefused& p_;
      bool seen_r1_ = false;
    } arm(platform);
    EXPECT_THROW(ProcessReports(Register(Exchanges(), 2), arm), IoError);
  }
  EXPECT_TRUE(Exists(Pending("r0.rpt")));
  EXPECT_TRUE(Exists(Pending("r1.rpt")));
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), std::vector<std::string>{});
  TMemoryLog again;
  ProcessReports(Register(Exchanges(), 2), again);
  EXPECT_EQ(OutputFiles(), both);
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), (std::vector<std::string>{"r0.rpt", "r1.rpt"}));
}

}  // namespace
}  // namespace ern::test
