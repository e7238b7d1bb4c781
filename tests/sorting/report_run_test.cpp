// Whole runs over real folders in a fresh working directory.
#include "sorting/report_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "files/fault_platform.h"
#include "files/io_error.h"
#include "files/texts.h"
#include "sorting/output_pool.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

class ReportRun : public testing::Test {
 protected:
  void SetUp() override {
    SetRandomState(0);
    MakeReportFolders();
  }

  std::vector<std::string> Run(const TMainState& state) {
    log_.Lines.clear();
    ProcessReports(state, log_);
    return LogOf(log_);
  }
  // The code of the IoError that ends the run (0 when none does).
  std::int32_t FailedRun(const TMainState& state, std::string* path = nullptr) {
    log_.Lines.clear();
    try {
      ProcessReports(state, log_);
    } catch (const IoError& e) {
      if (path != nullptr)
        *path = e.Path();
      return e.Code();
    }
    return 0;
  }
  std::vector<std::string> Log() const { return LogOf(log_); }

  TWorkFolder folder_;
  TMemoryLog log_;
};

const std::vector<TExchange> kTwoExchanges = {{"Север", "12345"}, {"Юг", "22222", "33333"}};

// The lines of one report with every kind of line the filter meets.
const std::vector<std::string> kMixedReport = {
    "ВЕЛТ  Отчет о разговорах",
    Rec("01.02.2003", "12345", " 0:31 звонок"),
    "",
    Rec("01.02.2003", "33333", " 1:00"),
    "01.02.2003 10:15 0042 1234",  // 26 characters
    Rec("02.02.2003", "12345", " 2:00"),
    "01.02x2003 10:15 0042 12345 long enough",  // no "." at column 6
    Rec("02.02.2003", "77777", ""),
    Rec("03.02.2003", "22222", " последняя"),
};

struct ModeCase {
  int Mode;
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << "mode " << c.Mode; }
  // Keys in the order they first come up, with their lines (indexes into kMixedReport).
  std::vector<std::pair<std::string, std::vector<int>>> Outputs;
};

class ReportRunModes : public ReportRun, public testing::WithParamInterface<ModeCase> {};

TEST_P(ReportRunModes, OutputArchiveAndLog) {
  const ModeCase& c = GetParam();
  // The last line has no line end: it is read all the same.
  std::string report = FileOf(kMixedReport);
  report.resize(report.size() - 2);
  WriteBytes(Pending("a.rpt"), report);
  // What the output files held before: one ends in an end mark (cut away with what follows),
  // one has no line end (its last line goes on), one is complete.
  const std::vector<std::string> before = {W("старое\r\nхвост") + "\x1A" + "мусор\r\n",
                                           W("без конца строки"), W("полная\r\n")};
  const std::vector<std::string> kept = {W("старое\r\nхвост"), W("без конца строки"),
                                         W("полная\r\n")};
  for (std::size_t i = 0; i < before.size() && i < c.Outputs.size(); ++i)
    WriteBytes(Output(c.Outputs[i].first), before[i]);

  const std::vector<std::string> log = Run(Register(kTwoExchanges, c.Mode));

  std::vector<std::string> expected_log = {"----- Обработка a.rpt"};
  std::vector<std::string> expected_files;
  for (std::size_t i = 0; i < c.Outputs.size(); ++i) {
    const auto& [key, indexes] = c.Outputs[i];
    expected_log.push_back("Создан " + std::to_string(i) + ": " + key);
    std::vector<std::string> lines;
    for (int index : indexes)
      lines.push_back(kMixedReport[static_cast<std::size_t>(index)]);
    EXPECT_EQ(U(ReadBytes(Output(key))), U((i < kept.size() ? kept[i] : "") + FileOf(lines)))
        << key;
    expected_files.push_back(key + ".rpt");
  }
  expected_log.push_back("Обработано файлов отчетов: 1");
  EXPECT_EQ(log, expected_log);
  std::sort(expected_files.begin(), expected_files.end());
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), expected_files);
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
  EXPECT_EQ(ReadBytes(Archived("a.rpt")), report);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReportRunModes,
    testing::Values(ModeCase{0, {{"Север", {1, 5}}, {"Юг", {3, 8}}, {"АТС 77777", {7}}}},
                    ModeCase{1,
                             {{"01.02.2003", {1, 3}}, {"02.02.2003", {5, 7}}, {"03.02.2003", {8}}}},
                    ModeCase{2,
                             {{"Север 01.02.2003", {1}},
                              {"Юг 01.02.2003", {3}},
                              {"Север 02.02.2003", {5}},
                              {"АТС 77777 02.02.2003", {7}},
                              {"Юг 03.02.2003", {8}}}}),
    [](const auto& info) { return "Mode" + std::to_string(info.param.Mode); });

TEST_F(ReportRun, NoReportsFolder) {
  std::filesystem::remove_all(DiskPath("ОТЧЕТЫ"));
  EXPECT_EQ(Run(Register(kTwoExchanges, 0)), (std::vector<std::string>{"Файлов отчетов нет"}));
  EXPECT_TRUE(Entries(".").empty());
}

TEST_F(ReportRun, NoReportAmongOtherEntries) {
  WriteBytes("ОТЧЕТЫ/a.txt", FileOf({Rec("01.02.2003", "12345", "")}));
  MakeFolders("ОТЧЕТЫ/z.rpt");
  WriteBytes("ОТЧЕТЫ/Новые/q.rpt", FileOf({Rec("01.02.2003", "12345", "")}));
  WriteBytes("ОТЧЕТЫ/Старые/old.rpt", FileOf({Rec("01.02.2003", "12345", "")}));
  EXPECT_EQ(Run(Register(kTwoExchanges, 0)), (std::vector<std::string>{"Файлов отчетов нет"}));
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"a.txt", "z.rpt", "Новые", "Старые"}));
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), (std::vector<std::string>{"q.rpt"}));
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), (std::vector<std::string>{"old.rpt"}));
}

TEST_F(ReportRun, ReportsInSubfoldersAreNeverProcessed) {
  const std::string line = FileOf({Rec("01.02.2003", "12345", "")});
  WriteBytes("ОТЧЕТЫ/Новые/q.rpt", line);
  WriteBytes("ОТЧЕТЫ/Старые/old.rpt", line);
  WriteBytes(Pending("a.rpt"), "");
  EXPECT_EQ(Run(Register(kTwoExchanges, 0)),
            (std::vector<std::string>{"----- Обработка a.rpt", "Обработано файлов отчетов: 1"}));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/q.rpt"), line);
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/old.rpt"), line);
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), (std::vector<std::string>{"q.rpt"}));
}

TEST_F(ReportRun, EmptyAndRecordlessReportsAreArchivedAndCounted) {
  WriteBytes(Pending("empty.rpt"), "");
  WriteBytes(Pending("text.rpt"), FileOf({"Итого: 0", "01.02.2003 10:15 0042 1234"}));
  const std::vector<std::string> log = Run(Register(kTwoExchanges, 0));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "Обработано файлов отчетов: 2");
  std::vector<std::string> heads = {log[0], log[1]};
  std::sort(heads.begin(), heads.end());
  EXPECT_EQ(heads,
            (std::vector<std::string>{"----- Обработка empty.rpt", "----- Обработка text.rpt"}));
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), (std::vector<std::string>{"empty.rpt", "text.rpt"}));
  EXPECT_EQ(ReadBytes(Archived("empty.rpt")), "");
  EXPECT_TRUE(Entries("ОТЧЕТЫ/Новые").empty());
}

TEST_F(ReportRun, EndMarkEndsTheReportButTheWholeFileIsArchived) {
  const std::string report = FileOf({Rec("01.02.2003", "12345", " до")}) + "\x1A" +
                             FileOf({Rec("01.02.2003", "12345", " после")});
  WriteBytes(Pending("a.rpt"), report);
  Run(Register(kTwoExchanges, 0));
  EXPECT_EQ(ReadBytes(Output("Север")), FileOf({Rec("01.02.2003", "12345", " до")}));
  EXPECT_EQ(ReadBytes(Archived("a.rpt")), report);
}

TEST_F(ReportRun, HiddenReportIsNotListed) {
  const std::string report = FileOf({Rec("01.02.2003", "12345", "")});
  const std::string name = WriteHidden("ОТЧЕТЫ", "hidden.rpt", report);
  EXPECT_EQ(Run(Register(kTwoExchanges, 0)), (std::vector<std::string>{"Файлов отчетов нет"}));
  EXPECT_EQ(ReadBytes(Pending(name)), report);
  EXPECT_TRUE(Entries("ОТЧЕТЫ/Новые").empty());
  EXPECT_TRUE(Entries("ОТЧЕТЫ/Старые").empty());
}

TEST_F(ReportRun, ReadOnlyReportIsProcessedAndArchived) {
  const std::string report = FileOf({Rec("01.02.2003", "12345", "")});
  WriteBytes(Pending("ro.rpt"), report);
  MakeReadOnly(Pending("ro.rpt"));
  EXPECT_EQ(Run(Register(kTwoExchanges, 0)),
            (std::vector<std::string>{"----- Обработка ro.rpt", "Создан 0: Север",
                                      "Обработано файлов отчетов: 1"}));
  EXPECT_EQ(ReadBytes(Archived("ro.rpt")), report);
  EXPECT_FALSE(Exists(Pending("ro.rpt")));
  EXPECT_EQ(ReadBytes(Output("Север")), report);
}

TEST_F(ReportRun, ReportsOfOneKeyFollowTheListingOrder) {
  const std::vector<std::string> a = {Rec("01.02.2003", "12345", " a1"),
                                      Rec("01.02.2003", "12345", " a2")};
  const std::vector<std::string> b = {Rec("01.02.2003", "12345", " b1")};
  WriteBytes(Pending("a.rpt"), FileOf(a));
  WriteBytes(Pending("b.rpt"), FileOf(b));
  const std::vector<std::string> log = Run(Register(kTwoExchanges, 0));
  ASSERT_EQ(log.size(), 4u);
  const bool a_first = log[0] == "----- Обработка a.rpt";
  const std::vector<std::string> first = a_first ? a : b, second = a_first ? b : a;
  EXPECT_EQ(log, (std::vector<std::string>{log[0], "Создан 0: Север", log[2],
                                           "Обработано файлов отчетов: 2"}));
  EXPECT_EQ(log[2], a_first ? "----- Обработка b.rpt" : "----- Обработка a.rpt");
  EXPECT_EQ(ReadBytes(Output("Север")), FileOf(first) + FileOf(second));
}

// The archive holds the name already: the move fails, the run ends with 183, and the lines of
// that report are not in the output; the reports before it stay archived with their lines.
TEST_F(ReportRun, ArchiveHoldsTheNameAlready) {
  const std::vector<std::string> names = {"a.rpt", "b.rpt", "c.rpt", "d.rpt"};
  for (std::size_t i = 0; i < names.size(); ++i)
    WriteBytes(Pending(names[i]), FileOf({Rec("01.02.2003", "12345", " " + names[i])}));
  WriteBytes(Archived("c.rpt"), "старый");
  WriteBytes(Output("Север"), W("прежнее\r\n"));

  EXPECT_EQ(FailedRun(Register(kTwoExchanges, 0)), 183);

  std::string expected = W("прежнее\r\n");
  bool reached = false;
  std::size_t logged = 0;
  for (const std::string& line : Log()) {
    if (line.rfind("----- Обработка ", 0) != 0)
      continue;
    ++logged;
    const std::string name = line.substr(std::string("----- Обработка ").size());
    if (name == "c.rpt") {
      reached = true;
      continue;
    }
    ASSERT_FALSE(reached) << "no report after the failing one";
    EXPECT_EQ(ReadBytes(Archived(name)), FileOf({Rec("01.02.2003", "12345", " " + name)}));
    expected += FileOf({Rec("01.02.2003", "12345", " " + name)});
  }
  EXPECT_TRUE(reached);
  EXPECT_EQ(ReadBytes(Output("Север")), expected);
  EXPECT_EQ(ReadBytes(Archived("c.rpt")), "старый");
  EXPECT_TRUE(Exists(Pending("c.rpt")));
  // Archived or pending, each report exactly once.
  for (const std::string& name : names) {
    if (name != "c.rpt") {
      EXPECT_NE(Exists(Pending(name)), Exists(Archived(name))) << name;
    }
  }
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые").size(), logged);
  EXPECT_EQ(Log().back().rfind("Обработано", 0), std::string::npos);
}

// A listing of "ОТЧЕТЫ" that fails is no empty folder: at its start the run ends before any
// report, at a later step after the reports before it; the code and the folder are shown, and
// "Файлов отчетов нет" or the count is not logged.
TEST_F(ReportRun, ListingThatFailsEndsTheRun) {
  for (const auto op : {TFaultPlatform::Op::FindFirst, TFaultPlatform::Op::FindNext}) {
    SCOPED_TRACE(TFaultPlatform::OpName(op));
    WriteBytes(Pending("a.rpt"), FileOf({Rec("01.02.2003", "12345", " a")}));
    WriteBytes(Pending("b.rpt"), FileOf({Rec("01.02.2003", "12345", " b")}));
    TFaultPlatform faults;
    std::string path;
    std::int32_t code = 0;
    {
      TScopedPlatform use(faults);
      faults.FailAt(op, 1, winerr::kAccessDenied);
      code = FailedRun(Register(kTwoExchanges, 0), &path);
    }
    EXPECT_EQ(code, 5);
    EXPECT_EQ(U(path), "ОТЧЕТЫ");
    const std::size_t archived = op == TFaultPlatform::Op::FindFirst ? 0 : 1;
    EXPECT_EQ(Entries("ОТЧЕТЫ/Старые").size(), archived);
    EXPECT_EQ(Log().size(), archived * 2);  // "----- Обработка ", "Создан 0: Север"
    // The next run, with the folder readable, finishes.
    EXPECT_EQ(Run(Register(kTwoExchanges, 0)).back(),
              "Обработано файлов отчетов: " + std::to_string(2 - archived));
    std::filesystem::remove_all(DiskPath("ОТЧЕТЫ/Старые"));
    std::filesystem::remove_all(DiskPath("ОТЧЕТЫ/Новые"));
    MakeReportFolders();
  }
}

// The archive holds this very report already: a move by link and unlink was cut between the
// two in an earlier run. The move is finished, and the run goes on.
TEST_F(ReportRun, ReportArchivedHalfWayIsFinished) {
  WriteBytes(Pending("a.rpt"), W("ВЕЛТ  Отчет\r\n"));
  WriteBytes(Pending("b.rpt"), FileOf({Rec("01.02.2003", "12345", " b")}));
  std::filesystem::create_hard_link(DiskPath(Pending("a.rpt")), DiskPath(Archived("a.rpt")));
  const std::vector<std::string> log = Run(Register(kTwoExchanges, 0));
  EXPECT_EQ(log.back(), "Обработано файлов отчетов: 2");
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), (std::vector<std::string>{"a.rpt", "b.rpt"}));
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
  EXPECT_EQ(ReadBytes(Output("Север")), FileOf({Rec("01.02.2003", "12345", " b")}));
}

// The archive holds a copy of the very bytes of a pending report (not the same file): for a report
// without record lines that is a move cut half-way in a folder copied since, and the move is
// finished; for one with record lines it is another delivery of a report sorted already, and the
// run ends at it with 183, its lines taken back, as for any report of an archived one's name.
TEST_F(ReportRun, ArchivedBytesOfAReportWithoutLinesFinishItsMoveButNotOfOneWithLines) {
  const std::string header = W("ВЕЛТ  Отчет\r\n");
  WriteBytes(Pending("a.rpt"), header);
  WriteBytes(Archived("a.rpt"), header);
  std::vector<std::string> log = Run(Register(kTwoExchanges, 0));
  EXPECT_EQ(log.back(), "Обработано файлов отчетов: 1");
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));

  const std::string lines = FileOf({Rec("01.02.2003", "12345", " b")});
  WriteBytes(Pending("b.rpt"), lines);
  WriteBytes(Archived("b.rpt"), lines);
  EXPECT_EQ(FailedRun(Register(kTwoExchanges, 0)), 183);
  EXPECT_TRUE(Exists(Pending("b.rpt")));
  EXPECT_FALSE(Exists(Output("Север")));
}

// The output folder is missing: the key's file can be neither appended to nor created, the
// first write fails with "file not open", and no line is logged for the key.
TEST_F(ReportRun, MissingOutputFolderEndsTheRun) {
  std::filesystem::remove_all(DiskPath("ОТЧЕТЫ/Новые"));
  WriteBytes(Pending("a.rpt"), FileOf({Rec("01.02.2003", "12345", "")}));
  EXPECT_EQ(FailedRun(Register(kTwoExchanges, 0)), 103);
  EXPECT_EQ(Log(), (std::vector<std::string>{"----- Обработка a.rpt"}));
  EXPECT_TRUE(Exists(Pending("a.rpt")));
  EXPECT_FALSE(Exists("ОТЧЕТЫ/Новые"));
}

// 21 distinct keys fill the pool exactly: no slot is replaced.
TEST_F(ReportRun, TwentyOneKeysFillThePool) {
  std::vector<std::string> lines;
  std::vector<std::string> expected_log = {"----- Обработка a.rpt"};
  for (int i = 0; i < 21; ++i) {
    const std::string hundred = std::to_string(10000 + i);
    lines.push_back(Rec("01.02.2003", hundred, ""));
    expected_log.push_back("Создан " + std::to_string(i) + ": АТС " + hundred);
  }
  WriteBytes(Pending("a.rpt"), FileOf(lines));
  expected_log.push_back("Обработано файлов отчетов: 1");
  EXPECT_EQ(Run(Register({}, 0)), expected_log);
  EXPECT_EQ(RandomState(), 0u) << "no draw";
  for (int i = 0; i < 21; ++i)
    EXPECT_EQ(ReadBytes(Output("АТС " + std::to_string(10000 + i))),
              FileOf({lines[static_cast<std::size_t>(i)]}));
}

// 25 keys, each twice: the first replacements take the slots that the generator's first draws
// give, and every line is in its key's file once, in order, whatever the slots.
TEST_F(ReportRun, ReplacedSlotsKeepEveryLineInOrder) {
  std::vector<std::string> lines;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 25; ++i)
      lines.push_back(
          Rec("01.02.2003", std::to_string(10000 + i), " проход " + std::to_string(pass)));
  }
  WriteBytes(Pending("a.rpt"), FileOf(lines));
  const std::vector<std::string> log = Run(Register({}, 0));

  std::vector<std::string> created, replaced;
  for (const std::string& line : log) {
    if (line.rfind("Создан ", 0) == 0)
      created.push_back(line);
    if (line.rfind("Заменен ", 0) == 0)
      replaced.push_back(line);
  }
  ASSERT_EQ(created.size(), 21u);
  for (int i = 0; i < 21; ++i)
    EXPECT_EQ(created[static_cast<std::size_t>(i)],
              "Создан " + std::to_string(i) + ": АТС " + std::to_string(10000 + i));
  ASSERT_GE(replaced.size(), 4u);
  EXPECT_EQ(replaced[0], "Заменен 0: АТС 10021");
  EXPECT_EQ(replaced[1], "Заменен 0: АТС 10022");
  EXPECT_EQ(replaced[2], "Заменен 17: АТС 10023");
  EXPECT_EQ(replaced[3], "Заменен 4: АТС 10024");
  for (const std::string& line : replaced)
    EXPECT_EQ(line.rfind("Заменен 20:", 0), std::string::npos);
  // 1 head, 21 created, the replacements, 1 count: nothing else.
  EXPECT_EQ(log.size(), 23 + replaced.size());
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(ReadBytes(Output("АТС " + std::to_string(10000 + i))),
              FileOf({lines[static_cast<std::size_t>(i)], lines[static_cast<std::size_t>(25 + i)]}))
        << i;
}

// The generator lives as long as the process: every run continues its sequence.
TEST_F(ReportRun, SuccessiveRunsContinueTheDraws) {
  const std::vector<std::string> expected = {"Заменен 0: АТС 10021", "Заменен 0: АТС 10021",
                                             "Заменен 17: АТС 10021"};
  for (const std::string& want : expected) {
    std::vector<std::string> lines;
    for (int i = 0; i < 22; ++i)
      lines.push_back(Rec("01.02.2003", std::to_string(10000 + i), ""));
    WriteBytes(Pending("a.rpt"), FileOf(lines));
    std::filesystem::remove(DiskPath(Archived("a.rpt")));
    const std::vector<std::string> log = Run(Register({}, 0));
    ASSERT_EQ(log.size(), 24u);
    EXPECT_EQ(log[22], want);
  }
}

// Keys that differ only in letter case name one file: they share its slot.
TEST_F(ReportRun, KeysDifferingInCaseShareOneFile) {
  const std::vector<std::string> lines = {Rec("01.02.2003", "11111", " 1"),
                                          Rec("01.02.2003", "22222", " 2"),
                                          Rec("01.02.2003", "11111", " 3")};
  WriteBytes(Pending("a.rpt"), FileOf(lines));
  const TMainState state = Register({{"Север", "11111"}, {"СЕВЕР", "22222"}}, 0);
  EXPECT_EQ(Run(state), (std::vector<std::string>{"----- Обработка a.rpt", "Создан 0: Север",
                                                  "Обработано файлов отчетов: 1"}));
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), (std::vector<std::string>{"Север.rpt"}));
  EXPECT_EQ(ReadBytes(Output("Север")), FileOf(lines));
}

// A file that an earlier run created in other letter case is continued, not doubled.
TEST_F(ReportRun, ExistingFileInOtherCaseIsContinued) {
  WriteBytes(Output("СЕВЕР"), W("прежнее\r\n"));
  WriteBytes(Pending("a.rpt"), FileOf({Rec("01.02.2003", "11111", "")}));
  Run(Register({{"Север", "11111"}}, 0));
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), (std::vector<std::string>{"СЕВЕР.rpt"}));
  EXPECT_EQ(ReadBytes(Output("СЕВЕР")),
            W("прежнее\r\n") + FileOf({Rec("01.02.2003", "11111", "")}));
}

// A key that is no plain file name inside "ОТЧЕТЫ\Новые\" opens nothing: the run ends with
// 123, the report stays pending, and no output holds any line of it.
struct BadKey {
  const char* Name;
  std::string Site;     // UTF-8; empty: the key is the fallback of Hundred
  std::string Hundred;  // columns 23 to 27
  std::int32_t Code = 123;
  friend void PrintTo(const BadKey& c, std::ostream* os) { *os << c.Name; }
};

class BadKeys : public ReportRun, public testing::WithParamInterface<BadKey> {};

TEST_P(BadKeys, EndTheRunBeforeAnythingIsWritten) {
  const BadKey& c = GetParam();
  std::vector<TExchange> exchanges = {{"Север", "12345"}};
  if (!c.Site.empty())
    exchanges.push_back({c.Site, "99999"});
  const std::vector<std::string> lines = {Rec("01.02.2003", "12345", " первая"),
                                          Rec("01.02.2003", c.Hundred, " вторая")};
  WriteBytes(Pending("a.rpt"), FileOf(lines));
  WriteBytes(Output("Север"), W("прежнее\r\n"));
  std::string path;
  EXPECT_EQ(FailedRun(Register(exchanges, 0), &path), c.Code);
  const std::string key = c.Site.empty() ? "АТС " + c.Hundred : c.Site;
  EXPECT_EQ(U(path), U(OutputPath(W(key))));
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), (std::vector<std::string>{"Север.rpt"}));
  EXPECT_EQ(ReadBytes(Output("Север")), W("прежнее\r\n"));
  EXPECT_TRUE(Exists(Pending("a.rpt")));
  EXPECT_TRUE(Entries("ОТЧЕТЫ/Старые").empty());
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"ОТЧЕТЫ"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadKeys,
    testing::Values(BadKey{"Slash", "A/B", "99999"}, BadKey{"Backslash", "..\\..\\x", "99999"},
                    BadKey{"Colon", "C:x", "99999"}, BadKey{"Star", "*", "99999"},
                    BadKey{"Question", "a?", "99999"}, BadKey{"Less", "<a", "99999"},
                    BadKey{"Greater", "a>", "99999"}, BadKey{"Bar", "a|b", "99999"},
                    BadKey{"Quote", "\"a\"", "99999"}, BadKey{"Tab", "a\tb", "99999"},
                    BadKey{"Con", "CON", "99999"}, BadKey{"LowerNul", "nul", "99999"},
                    BadKey{"DeviceWithExtension", "Aux.old", "99999"},
                    BadKey{"DeviceWithSpace", "prn ", "99999"}, BadKey{"Com1", "COM1", "99999"},
                    BadKey{"Lpt9", "lpt9", "99999"}, BadKey{"FallbackBackslash", "", "1\\2/3"},
                    BadKey{"FallbackQuote", "", "\"1\"23"},
                    BadKey{"TooLong", std::string(250, 'x'), "99999", 206}),
    [](const auto& info) { return std::string(info.param.Name); });

// Names that only look like the forbidden ones are plain names.
TEST_F(ReportRun, NamesNearDeviceNamesArePlain) {
  const std::vector<std::string> sites = {"CONSOLE", "COM10", "LPT", "A.CON", "NUL1", "Сев.ер"};
  std::vector<TExchange> exchanges;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const std::string hundred = std::to_string(11111 + i);
    exchanges.push_back({sites[i], hundred});
    lines.push_back(Rec("01.02.2003", hundred, ""));
  }
  WriteBytes(Pending("a.rpt"), FileOf(lines));
  Run(Register(exchanges, 0));
  for (std::size_t i = 0; i < sites.size(); ++i)
    EXPECT_EQ(ReadBytes(Output(sites[i])), FileOf({lines[i]})) << sites[i];
}

// A bad key among 21 open slots: nothing is closed and nothing is drawn.
TEST_F(ReportRun, BadKeyDrawsNothing) {
  std::vector<std::string> lines;
  for (int i = 0; i < 21; ++i)
    lines.push_back(Rec("01.02.2003", std::to_string(10000 + i), ""));
  lines.push_back(Rec("01.02.2003", "1/234", ""));
  WriteBytes(Pending("a.rpt"), FileOf(lines));
  EXPECT_EQ(FailedRun(Register({}, 0)), 123);
  EXPECT_EQ(RandomState(), 0u);
  EXPECT_TRUE(Entries("ОТЧЕТЫ/Новые").empty());
}

}  // namespace
}  // namespace ern::test
