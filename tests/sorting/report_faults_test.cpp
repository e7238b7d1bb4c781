// Runs that fail: whatever call of the platform fails, the output files hold exactly the lines
// of the archived reports, and every report is either archived or still pending.
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <optional>
#include <set>

#include "files/fault_platform.h"
#include "files/io_error.h"
#include "files/texts.h"
#include "sorting/failure_text.h"
#include "sorting/output_pool.h"
#include "sorting/recovery.h"
#include "sorting/report_run.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

// A working folder before a run: reports, and output files from earlier runs. The register is
// empty, so the key of a record line is "АТС " and its columns 23 to 27.
struct Scenario {
  std::vector<std::pair<std::string, std::vector<std::string>>> Reports;  // name, UTF-8 lines
  std::map<std::string, std::string> Before;  // key (UTF-8): bytes of its output file
};

std::string KeyOf(const std::string& line) {
  return "АТС " + U(W(line).substr(22, 5));
}

bool IsRecord(const std::string& line) {
  const std::string bytes = W(line);
  return bytes.size() >= 27 && bytes[2] == '.' && bytes[5] == '.';
}

// What appending keeps of a file: it is cut at the first end mark of its last 128 bytes.
std::string Kept(const std::string& bytes) {
  const std::size_t from = bytes.size() > 128 ? bytes.size() - 128 : 0;
  const std::size_t mark = bytes.find('\x1A', from);
  return mark == std::string::npos ? bytes : bytes.substr(0, mark);
}

void Lay(const Scenario& s) {
  MakeReportFolders();
  for (const auto& [name, lines] : s.Reports)
    WriteBytes(Pending(name), FileOf(lines));
  for (const auto& [key, bytes] : s.Before)
    WriteBytes(Output(key), bytes);
}

// The names of the reports in the order the run took them up.
std::vector<std::string> Taken(const TMemoryLog& log) {
  const std::string head = W("----- Обработка ");
  std::vector<std::string> names;
  for (const std::string& line : log.Lines) {
    if (line.rfind(head, 0) == 0)
      names.push_back(U(line.substr(head.size())));
  }
  return names;
}

// The folder after a run that may have failed anywhere.
void ExpectConsistent(const Scenario& s, const TMemoryLog& log, const std::string& context) {
  SCOPED_TRACE(context);
  std::map<std::string, std::vector<std::string>> lines_of;
  for (const auto& [name, lines] : s.Reports)
    lines_of[name] = lines;

  // Each report once, archived or pending, with its bytes.
  std::set<std::string> archived;
  for (const auto& [name, lines] : s.Reports) {
    const bool pending = Exists(Pending(name)), moved = Exists(Archived(name));
    EXPECT_NE(pending, moved) << name;
    EXPECT_EQ(ReadBytes(moved ? Archived(name) : Pending(name)), FileOf(lines)) << name;
    if (moved)
      archived.insert(name);
  }
  // The outputs: what they held, then the record lines of the archived reports in the order
  // they were taken up. Files of the other reports' keys do not exist.
  std::map<std::string, std::string> expected;
  for (const auto& [key, bytes] : s.Before)
    expected[key] = bytes;
  std::set<std::string> appended;
  for (const std::string& name : Taken(log)) {
    if (archived.count(name) == 0)
      continue;
    for (const std::string& line : lines_of[name]) {
      if (!IsRecord(line))
        continue;
      const std::string key = KeyOf(line);
      if (appended.insert(key).second)
        expected[key] = Kept(expected[key]);
      expected[key] += FileOf({line});
    }
  }
  std::vector<std::string> files;
  for (const auto& [key, bytes] : expected) {
    files.push_back(key + ".rpt");
    EXPECT_EQ(ReadBytes(Output(key)), bytes) << key;
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), files);
  // Taken up and not archived: the report in progress when the run ended, and those of its
  // batch before it where the batch could not be archived. So the archived ones come first.
  bool unfinished = false;
  for (const std::string& name : Taken(log)) {
    const bool is_archived = archived.count(name) != 0;
    EXPECT_FALSE(unfinished && is_archived) << name << " archived after an unfinished report";
    unfinished = unfinished || !is_archived;
  }
}

std::string Long(std::string_view date, std::string_view hundred, int n) {
  return Rec(date, hundred, " " + std::string(static_cast<std::size_t>(60 + n), 'x'));
}

Scenario TwoReports() {
  Scenario s;
  s.Reports = {
      {"a.rpt",
       {"ВЕЛТ  Отчет", Long("01.02.2003", "11111", 1), Long("01.02.2003", "22222", 2), "",
        Long("01.02.2003", "11111", 3), Long("02.02.2003", "33333", 4),
        Long("02.02.2003", "11111", 5)}},
      {"b.rpt", {Long("03.02.2003", "33333", 6), Long("03.02.2003", "44444", 7), "Итого"}},
  };
  std::string marked = W("прежнее\r\nхвост");
  s.Before["АТС 11111"] = marked + "\x1A" + W("после метки");
  s.Before["АТС 22222"] = W("без конца строки");
  return s;
}

// 21 keys in the first report, a 22nd and a returning one in the second: slots are replaced.
Scenario TwoReportsWithReplacement() {
  Scenario s;
  std::vector<std::string> first, second;
  for (int i = 0; i < 21; ++i)
    first.push_back(Rec("01.02.2003", std::to_string(10000 + i), ""));
  second = {Rec("02.02.2003", "10021", " новый"), Rec("02.02.2003", "10000", " снова"),
            Rec("02.02.2003", "10020", " последний")};
  s.Reports = {{"a.rpt", first}, {"b.rpt", second}};
  s.Before["АТС 10000"] = W("прежнее\r\n");
  return s;
}

struct FaultLoop {
  const char* Name;
  Scenario (*Make)();
  WinError Code;
  friend void PrintTo(const FaultLoop& c, std::ostream* os) { *os << c.Name; }
};

class EveryCallFails : public testing::TestWithParam<FaultLoop> {};

// The run fails at its first platform call, then at its second, and so on, until a run sees no
// failure.
TEST_P(EveryCallFails, OutputMatchesTheArchivedReports) {
  const FaultLoop& c = GetParam();
  const Scenario s = c.Make();
  std::uint64_t n = 1;
  for (;; ++n) {
    TWorkFolder folder;
    Lay(s);
    SetRandomState(0);
    TMemoryLog log;
    TFaultPlatform faults;
    std::optional<std::int32_t> code;
    {
      TScopedPlatform use(faults);
      faults.FailAt(n, c.Code);
      try {
        ProcessReports(Register({}, 0), log);
      } catch (const IoError& e) {
        code = e.Code();
      }
    }
    const std::string context =
        "failing call " + std::to_string(n) + " (" +
        (faults.Fired() ? TFaultPlatform::OpName(faults.FiredOp()) : "none") + ")";
    ExpectConsistent(s, log, context);
    if (!faults.Fired()) {
      EXPECT_FALSE(code.has_value());
      EXPECT_EQ(Entries("ОТЧЕТЫ/Старые").size(), s.Reports.size());
      break;
    }
    ASSERT_LT(n, 5000u) << "the run never ends";
    if (HasFailure())
      break;
  }
  EXPECT_GT(n, 20u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EveryCallFails,
    testing::Values(FaultLoop{"DiskFull", TwoReports, winerr::kDiskFull},
                    FaultLoop{"AccessDenied", TwoReports, winerr::kAccessDenied},
                    FaultLoop{"ReplacementDiskFull", TwoReportsWithReplacement, winerr::kDiskFull},
                    FaultLoop{"ReplacementGenFailure", TwoReportsWithReplacement,
                              winerr::kGenFailure}),
    [](const auto& info) { return std::string(info.param.Name); });

// A log that runs out of memory at its nth line, as an allocation anywhere in a run may.
class MemoryShortLog : public TMemoryLog {
 public:
  explicit MemoryShortLog(std::size_t fail_at) : fail_at_(fail_at) {}
  void Append(std::string_view line) override {
    if (Lines.size() + 1 == fail_at_)
      throw std::bad_alloc();
    TMemoryLog::Append(line);
  }

 private:
  std::size_t fail_at_;
};

// Out of memory in the middle of a report ends the run like any error: the report's lines are
// taken back, it stays pending, and the user reads "Out of memory.".
TEST(ReportFaults, OutOfMemoryTakesTheReportBack) {
  Scenario s = TwoReports();
  s.Reports.resize(1);  // a.rpt alone: the listing's order does not matter
  TWorkFolder folder;
  Lay(s);
  SetRandomState(0);
  MemoryShortLog log(4);  // "Создан 2": two keys of a.rpt written already
  std::string shown;
  try {
    ProcessReports(Register({}, 0), log);
  } catch (...) {
    shown = FailureText(std::current_exception());
  }
  EXPECT_EQ(shown, "Out of memory.");
  EXPECT_EQ(LogOf(log), (std::vector<std::string>{"----- Обработка a.rpt", "Создан 0: АТС 11111",
                                                  "Создан 1: АТС 22222"}));
  ExpectConsistent(s, log, "out of memory");
  EXPECT_TRUE(Exists(Pending("a.rpt")));
}

// Fails one chosen operation of the report that a test names: its kth read, or its move.
class ReportFaults : public TFaultPlatform {
 public:
  ReportFaults(std::string report, std::uint64_t read_to_fail, WinError code)
      : report_(std::move(report)), read_to_fail_(read_to_fail), code_(code) {}

  WinError Open(const std::string& path, TFileAccess access, TFileCreation creation,
                Handle* out) override {
    const WinError e = TFaultPlatform::Open(path, access, creation, out);
    if (e == 0 && path == report_)
      report_handle_ = *out;
    // Output files only: the run's own journal is written between the report's reads too.
    if (e == 0 && path.rfind(W("ОТЧЕТЫ\\Новые\\"), 0) == 0 && access != TFileAccess::Inspect)
      outputs_.insert(*out);
    return e;
  }
  WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) override {
    if (h == report_handle_) {
      report_reads_.push_back(size);
      if (report_reads_.size() == read_to_fail_) {
        *got = 0;
        return code_;
      }
      const WinError e = TFaultPlatform::Read(h, buf, size, got);
      report_got_.push_back(*got);
      return e;
    }
    return TFaultPlatform::Read(h, buf, size, got);
  }
  WinError Write(Handle h, const char* buf, std::uint32_t size) override {
    if (outputs_.count(h) != 0) {
      output_writes_.push_back({size, report_reads_.size()});
      if (output_writes_.size() == write_to_fail_)
        return winerr::kDiskFull;
    }
    return TFaultPlatform::Write(h, buf, size);
  }

  WinError Close(Handle h) override {
    if (h == report_handle_)
      report_handle_ = -1;
    outputs_.erase(h);
    return TFaultPlatform::Close(h);
  }

  void FailOutputWrite(std::uint64_t n) { write_to_fail_ = n; }

  // The size each read of the report asked for, and got.
  std::vector<std::uint32_t> report_reads_, report_got_;
  // Each write to an output file: its size, and how many reads of the report came before it.
  struct Written {
    std::uint32_t Size;
    std::size_t ReadsBefore;
  };
  std::vector<Written> output_writes_;

 private:
  std::string report_;
  std::uint64_t read_to_fail_;
  WinError code_;
  std::uint64_t write_to_fail_ = 0;
  Handle report_handle_ = -1;
  std::set<Handle> outputs_;
};

class FailedReport : public testing::Test {
 protected:
  void SetUp() override {
    SetRandomState(0);
    Lay(scenario_);
  }
  std::int32_t RunWith(TPlatform& platform) {
    TScopedPlatform use(platform);
    try {
      ProcessReports(Register({}, 0), log_);
    } catch (const IoError& e) {
      return e.Code();
    }
    return 0;
  }
  // One report with two keys that exist already (one of them ends in an end mark, which the
  // append cuts) and two new ones, each with enough lines to fill the buffer many times.
  static Scenario OneReport() {
    Scenario s;
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
      lines.push_back(Long("01.02.2003", std::to_string(11111 * (1 + i % 4)), i));
    s.Reports = {{"a.rpt", lines}};
    s.Before["АТС 11111"] = W("прежнее\r\n") + "\x1A" + W("хвост за меткой");
    s.Before["АТС 22222"] = std::string(1000, 'z');
    return s;
  }

  TWorkFolder folder_;
  Scenario scenario_ = OneReport();
  TMemoryLog log_;
};

// A read of the report fails after lines of it have reached the output files: they are taken
// back, the cut end mark comes back, the created files are removed.
TEST_F(FailedReport, ReadErrorTakesTheReportBack) {
  ReportFaults faults(W("ОТЧЕТЫ\\a.rpt"), 20, winerr::kGenFailure);
  EXPECT_EQ(RunWith(faults), 31);
  ASSERT_EQ(faults.report_reads_.size(), 20u);
  ASSERT_FALSE(faults.output_writes_.empty()) << "lines reached the files before the failure";
  ExpectConsistent(scenario_, log_, "");
  EXPECT_TRUE(Exists(Pending("a.rpt")));
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), (std::vector<std::string>{"АТС 11111.rpt", "АТС 22222.rpt"}));
}

TEST_F(FailedReport, FullDiskTakesTheReportBack) {
  ReportFaults faults(W("ОТЧЕТЫ\\a.rpt"), 0, winerr::kSuccess);
  faults.FailOutputWrite(7);
  EXPECT_EQ(RunWith(faults), 112);
  ExpectConsistent(scenario_, log_, "");
  EXPECT_TRUE(Exists(Pending("a.rpt")));
}

TEST_F(FailedReport, ArchiveHoldingTheNameTakesTheReportBack) {
  WriteBytes(Archived("a.rpt"), "старый");
  TFaultPlatform plain;
  EXPECT_EQ(RunWith(plain), 183);
  EXPECT_EQ(ReadBytes(Archived("a.rpt")), "старый");
  std::filesystem::remove(DiskPath(Archived("a.rpt")));
  ExpectConsistent(scenario_, log_, "");
  EXPECT_TRUE(Exists(Pending("a.rpt")));
}

// The restore itself fails (a created file cannot be removed): the error that ended the run is
// still the one that leaves it, and the run tries once more as the recovery does, from the
// entries of the batch, which puts back what a passing refusal kept.
TEST_F(FailedReport, FailedRestoreKeepsTheFirstError) {
  WriteBytes(Archived("a.rpt"), "старый");
  TFaultPlatform faults;
  faults.FailAt(TFaultPlatform::Op::Remove, 1, winerr::kAccessDenied);
  EXPECT_EQ(RunWith(faults), 183);
  EXPECT_TRUE(faults.Fired());
  EXPECT_EQ(ReadBytes(Output("АТС 11111")), scenario_.Before["АТС 11111"]);
  EXPECT_EQ(ReadBytes(Output("АТС 22222")), scenario_.Before["АТС 22222"]);
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые").size(), 2u);
  EXPECT_FALSE(Exists("ОТЧЕТЫ/.journal"));
}

// Reports processed before the failing one keep their lines; the failing one leaves none.
TEST(FailedRun, EarlierReportsStayArchived) {
  const Scenario s = TwoReports();
  TWorkFolder folder;
  Lay(s);
  TMemoryLog log;
  TFaultPlatform faults;
  {
    TScopedPlatform use(faults);
    faults.FailAt(TFaultPlatform::Op::MoveHeld, 2, winerr::kAccessDenied);
    try {
      ProcessReports(Register({}, 0), log);
      ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Code(), 5);
    }
  }
  ExpectConsistent(s, log, "");
  const std::vector<std::string> taken = Taken(log);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_TRUE(Exists(Archived(taken[0])));
  EXPECT_TRUE(Exists(Pending(taken[1])));
  EXPECT_FALSE(Exists("ОТЧЕТЫ/.journal"));
}

// A report is read in blocks of 128 bytes as its lines are routed, and the output receives
// full blocks while the report is still being read: neither is held whole.
TEST_F(FailedReport, ReportIsStreamed) {
  ReportFaults faults(W("ОТЧЕТЫ\\a.rpt"), 0, winerr::kSuccess);
  EXPECT_EQ(RunWith(faults), 0);
  const std::size_t size = FileOf(scenario_.Reports[0].second).size();
  ASSERT_GT(size, 20 * 128u);
  for (std::uint32_t asked : faults.report_reads_)
    EXPECT_EQ(asked, 128u);
  std::size_t got = 0;
  for (std::size_t i = 0; i < faults.report_got_.size(); ++i) {
    got += faults.report_got_[i];
    if (i + 2 < faults.report_got_.size()) {
      EXPECT_EQ(faults.report_got_[i], 128u) << i;
    }
  }
  EXPECT_EQ(got, size);
  EXPECT_LE(faults.report_reads_.size(), size / 128 + 2);
  // Output blocks of 128 bytes went out between the report's reads, not only at its end.
  std::size_t during = 0;
  for (const auto& w : faults.output_writes_) {
    if (w.ReadsBefore < faults.report_reads_.size() / 2) {
      EXPECT_EQ(w.Size, 128u);
      ++during;
    }
  }
  EXPECT_GE(during, 5u);
}

}  // namespace
}  // namespace ern::test
