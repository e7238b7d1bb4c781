// ern-batch as the staff run it: a process over a working folder, judged by its exit status, what
// it prints and what it leaves on disk.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/batch/batch_support.h"
#include "tests/batch/process.h"
#include "tests/support/folder_test.h"
#include "tests/support/work_folder.h"

namespace ern::test {
namespace {

namespace fs = std::filesystem;

TProcessResult Batch(const std::vector<std::string>& args) {
  return RunProcess(BatchProgram(), args);
}

// Windows-1251 file content of UTF-8 lines, each ended by CR LF.
std::string Crlf(const std::vector<std::string_view>& lines) {
  std::string text;
  for (std::string_view line : lines)
    text += W(line) + "\r\n";
  return text;
}

constexpr std::string_view kHeader1 = "ВЕЛТ  Отчет о разговорах  АТС Северная";
constexpr std::string_view kHeader2 = "Дата       Время      Сотня Абонент Набранный номер  Длит.";
constexpr std::string_view kRule = "-----------------------------------------------------------";
constexpr std::string_view kRecord1 =
    "01.03.2024 08:15:32   42101 4210117 84951234567      00:03:25";
constexpr std::string_view kRecord2 =
    "01.03.2024 09:02:10   42102 4210233 4211045          00:00:48";
constexpr std::string_view kRecord3 =
    "02.03.2024 10:41:05   42101 4210104 89161234567      00:12:07";
constexpr std::string_view kRecord4 =
    "02.03.2024 11:20:00   43999 4399901 4210117          00:01:10";
constexpr std::string_view kTotal = "Итого разговоров: 4";

const std::string& ReportBytes() {
  static const std::string bytes =
      Crlf({kHeader1, kHeader2, kRule, kRecord1, kRecord2, kRecord3, kRecord4, kRule, kTotal});
  return bytes;
}

// One exchange of capacity 150 and one report with two call dates and a hundred that no passport
// names: a folder whose log is fixed whatever order the file system lists in.
void WriteFixedFolder(const std::string& root) {
  WriteBytes(root + "Северная/pasport.dat",
             Crlf({"Site=Северная", "Cell=150", "Number1=42101", "Number2=42102"}));
  WriteBytes(root + "ОТЧЕТЫ/отчет1.rpt", ReportBytes());
}

struct TModeCase {
  std::string Name;
  std::vector<std::string> Args;
  std::string Log;
  std::vector<std::pair<std::string, std::string>> Outputs;  // name in "ОТЧЕТЫ/Новые", content
};

void PrintTo(const TModeCase& c, std::ostream* out) {
  *out << c.Name;
}

class BatchModeTest : public TFolderTestWithParam<TModeCase> {};

TEST_P(BatchModeTest, SortsTheFolderAndPrintsTheLog) {
  WriteFixedFolder("");
  const TProcessResult run = Batch(GetParam().Args);

  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, GetParam().Log);
  EXPECT_EQ(run.Err, "");
  std::vector<std::string> names;
  for (const auto& [name, content] : GetParam().Outputs) {
    names.push_back(name);
    EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/" + name), content) << name;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), names);
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/отчет1.rpt"), ReportBytes());
}

const std::string kDiscovery =
    "Северная : 42101, 42102\n"
    "Найдено АТС: 1\n"
    "----- Обработка отчет1.rpt\n";

const TModeCase kBothCase{"Default",
                          {},
                          kDiscovery +
                              "Создан 0: Северная 01.03.2024\n"
                              "Создан 1: Северная 02.03.2024\n"
                              "Создан 2: АТС 43999 02.03.2024\n"
                              "Обработано файлов отчетов: 1\n",
                          {{"Северная 01.03.2024.rpt", Crlf({kRecord1, kRecord2})},
                           {"Северная 02.03.2024.rpt", Crlf({kRecord3})},
                           {"АТС 43999 02.03.2024.rpt", Crlf({kRecord4})}}};

INSTANTIATE_TEST_SUITE_P(
    Modes, BatchModeTest,
    ::testing::Values(TModeCase{"Exchange",
                                {"--mode", "exchange"},
                                kDiscovery + "Создан 0: Северная\n"
                                             "Создан 1: АТС 43999\n"
                                             "Обработано файлов отчетов: 1\n",
                                {{"Северная.rpt", Crlf({kRecord1, kRecord2, kRecord3})},
                                 {"АТС 43999.rpt", Crlf({kRecord4})}}},
                      TModeCase{"Date",
                                {"--mode", "date"},
                                kDiscovery + "Создан 0: 01.03.2024\n"
                                             "Создан 1: 02.03.2024\n"
                                             "Обработано файлов отчетов: 1\n",
                                {{"01.03.2024.rpt", Crlf({kRecord1, kRecord2})},
                                 {"02.03.2024.rpt", Crlf({kRecord3, kRecord4})}}},
                      TModeCase{"Both", {"--mode=both"}, kBothCase.Log, kBothCase.Outputs},
                      // The window preselects the sort by both.
                      kBothCase),
    [](const auto& info) { return info.param.Name; });

class BatchTest : public ::testing::Test {
 protected:
  TWorkFolder folder_;
};

TEST_F(BatchTest, WorksInTheFolderGivenInsteadOfTheCurrentOne) {
  WriteFixedFolder("работа/");
  const TProcessResult run = Batch({"--mode", "exchange", "работа"});

  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(Entries("."), std::vector<std::string>{"работа"});
  EXPECT_EQ(Entries("работа/ОТЧЕТЫ/Новые"),
            (std::vector<std::string>{"АТС 43999.rpt", "Северная.rpt"}));
  EXPECT_EQ(ReadBytes("работа/ОТЧЕТЫ/Старые/отчет1.rpt"), ReportBytes());
}

TEST_F(BatchTest, TakesAnAbsoluteFolder) {
  WriteFixedFolder("работа/");
  MakeFolders("elsewhere");
  fs::current_path("elsewhere");
  const TProcessResult run = Batch({Utf8(folder_.Root() / Native("работа")), "--mode", "date"});
  fs::current_path(folder_.Root());

  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(Entries("elsewhere"), std::vector<std::string>{});
  EXPECT_EQ(Entries("работа/ОТЧЕТЫ/Новые"),
            (std::vector<std::string>{"01.03.2024.rpt", "02.03.2024.rpt"}));
}

TEST_F(BatchTest, LaterRunsAppendToTheOutputFiles) {
  WriteFixedFolder("");
  ASSERT_EQ(Batch({"--mode", "exchange"}).Status, 0);
  WriteBytes("ОТЧЕТЫ/отчет2.rpt", Crlf({kHeader1, kRecord2, kTotal}));
  const TProcessResult run = Batch({"--mode", "exchange"});

  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "Северная : 42101, 42102\n"
            "Найдено АТС: 1\n"
            "----- Обработка отчет2.rpt\n"
            "Создан 0: Северная\n"
            "Обработано файлов отчетов: 1\n");
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/Северная.rpt"), Crlf({kRecord1, kRecord2, kRecord3, kRecord2}));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/АТС 43999.rpt"), Crlf({kRecord4}));
}

// The prefix of a rejected passport ends in a lone line feed: it is printed as it is.
TEST_F(BatchTest, PrintsARejectedPassportAsTheLogHoldsIt) {
  WriteBytes("Заречье/pasport.dat", Crlf({"Site=Заречье", "Cell=120", "Number1=42201"}));
  const TProcessResult run = Batch({});

  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "Файл паспорта АТС Заречье:\n"
            "Недопустимая емкость АТС\n"
            "АТС не найдены\n"
            "Файлов отчетов нет\n");
  EXPECT_EQ(run.Err, "");
  // Without "ОТЧЕТЫ" nothing is created.
  EXPECT_EQ(Entries("."), std::vector<std::string>{"Заречье"});
}

// 0x98 has no letter in Windows-1251; the name still shows it, as U+0098.
TEST_F(BatchTest, PrintsAByteWithoutALetterAsItsCodePoint) {
  WriteBytes("Лес/pasport.dat", W("Site=Лес") + "\x98" + W("ной\r\nCell=50\r\nNumber1=42301\r\n"));
  const TProcessResult run = Batch({});

  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "Лес\u0098ной : 42301\n"
            "Найдено АТС: 1\n"
            "Файлов отчетов нет\n");
}

// The archive already holds the report's name: the run routes the report, fails on the move and
// leaves the report where it was, and the output as it was before.
TEST_F(BatchTest, AFailedRunPrintsTheErrorAndEndsWithStatusOne) {
  WriteFixedFolder("");
  const std::string archived = Crlf({kHeader1, kTotal});
  WriteBytes("ОТЧЕТЫ/Старые/отчет1.rpt", archived);
  const TProcessResult run = Batch({"--mode", "date"});

  EXPECT_EQ(run.Status, 1);
  // The files named as made are gone again, and the log says why.
  EXPECT_EQ(run.Out, kDiscovery +
                         "Создан 0: 01.03.2024\n"
                         "Создан 1: 02.03.2024\n"
                         "Отменена незавершенная обработка отчет1.rpt\n");
  EXPECT_EQ(run.Err,
            "I/O error 183.\nОТЧЕТЫ\\отчет1.rpt\nВ архиве уже есть ОТЧЕТЫ\\Старые\\отчет1.rpt. "
            "Если это тот же отчет, он уже обработан: уберите его из папки ОТЧЕТЫ; если другой, "
            "переименуйте отчет в папке ОТЧЕТЫ и повторите обработку.\n");
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/отчет1.rpt"), ReportBytes());
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/отчет1.rpt"), archived);
  // The lines of the report that failed are taken back out of the output files.
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), std::vector<std::string>{});
}

// A refused name is shown whole: a date key holding byte 0 gives 123, and the path on standard
// error shows the zero byte as an escape instead of ending there.
TEST_F(BatchTest, ARefusedNameIsShownWithEveryByte) {
  WriteFixedFolder("");
  std::string record(W(kRecord1));
  record[1] = '\0';
  WriteBytes("ОТЧЕТЫ/отчет1.rpt", record + "\r\n");
  const TProcessResult run = Batch({"--mode", "date"});

  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err,
            "I/O error 123.\nОТЧЕТЫ\\Новые\\0\\x00.03.2024.rpt\nВ имени выходного файла есть знак, "
            "недопустимый в именах файлов. Исправьте наименование пункта установки в паспорте "
            "АТС или дату в строках отчета и повторите обработку.\n");
  EXPECT_TRUE(Entries("ОТЧЕТЫ/Новые").empty());
}

#ifdef _WIN32
// Wine runs the Windows build here; where it differs from Windows, the test says so.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The passport's bytes locked by this process: the file opens, and its first read fails.
class TUnreadablePassport {
 public:
  explicit TUnreadablePassport(const std::string& path) {
    WriteBytes(path, Crlf({"Site=Сбой", "Cell=50", "Number1=42901"}));
    file_ = CreateFileW(Native(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        0, nullptr);
    OVERLAPPED whole{};
    if (file_ == INVALID_HANDLE_VALUE ||
        !LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole))
      throw std::runtime_error("cannot lock " + path);
  }
  ~TUnreadablePassport() { CloseHandle(file_); }
  TUnreadablePassport(const TUnreadablePassport&) = delete;
  TUnreadablePassport& operator=(const TUnreadablePassport&) = delete;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};
#endif

// A passport that opens but cannot be read ends the start before any run: the report stays and
// the report folders are not created. On Linux the passport is a link to /proc/self/mem, whose
// first bytes cannot be read (EIO); on Windows the test holds a lock over all its bytes.
TEST_F(BatchTest, AFailedDiscoveryEndsBeforeAnyRun) {
#ifdef _WIN32
  if (UnderWine())
    GTEST_SKIP() << "Wine does not hold other processes' reads off a locked range";
#endif
  WriteFixedFolder("");
  MakeFolders("Сбой");
#ifdef _WIN32
  const TUnreadablePassport passport("Сбой/pasport.dat");
  const std::string error = "I/O error 33.";  // ERROR_LOCK_VIOLATION
  const std::string hint =
      "Часть файла заблокирована другой программой. Закройте программу, которая держит файл "
      "открытым, и запустите программу снова.";
#else
  fs::create_symlink("/proc/self/mem", "Сбой/pasport.dat");
  const std::string error = "I/O error 1117.";  // ERROR_IO_DEVICE, from EIO
  const std::string hint =
      "Сбой диска или сети при работе с файлом. Проверьте диск или сетевую папку и запустите "
      "программу снова.";
#endif
  const TProcessResult run = Batch({});

  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, error + "\nСбой\\pasport.dat\n" + hint + "\n");
  EXPECT_EQ(run.Out.find("Найдено АТС"), std::string::npos) << run.Out;
  EXPECT_EQ(Entries("ОТЧЕТЫ"), std::vector<std::string>{"отчет1.rpt"});
}

// The sample working folder of the sources: every passport as its folder says, every call record
// of every report in exactly one output file.
TEST_F(BatchTest, SortsTheSampleFolder) {
  fs::copy(HostPath(ERN_SAMPLE_FOLDER), Native("работа"), fs::copy_options::recursive);
  std::vector<std::string> reports = Entries("работа/ОТЧЕТЫ");
  std::vector<std::string> records;
  for (const std::string& name : reports) {
    std::string text = ReadBytes("работа/ОТЧЕТЫ/" + name);
    text = text.substr(0, text.find('\x1a'));
    for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
      end = std::min(text.find("\r\n", start), text.size());
      const std::string line = text.substr(start, end - start);
      if (line.size() >= 27 && line[2] == '.' && line[5] == '.')
        records.push_back(line);
    }
  }
  const TProcessResult run = Batch({"работа"});

  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  for (const char* expected :
       {"Северная : 31150\n", "Заречье : 31201\n", "Лесная поляна : 31301, 31302\n",
        "Центральная : 31401, 31402\n", "Файл паспорта АТС Озерная:\nНедопустимая емкость АТС\n",
        "Файл паспорта АТС Речная:\nНе задано наименование пункта установки\n", "Найдено АТС: 4\n",
        "Создан 0: ", "Обработано файлов отчетов: 3\n"}) {
    EXPECT_NE(run.Out.find(expected), std::string::npos) << expected << "\n" << run.Out;
  }
  EXPECT_EQ(Entries("работа/ОТЧЕТЫ/Старые"), reports);
  std::vector<std::string> routed;
  bool fallback = false;
  for (const std::string& name : Entries("работа/ОТЧЕТЫ/Новые")) {
    fallback = fallback || name.starts_with("АТС ");
    const std::string text = ReadBytes("работа/ОТЧЕТЫ/Новые/" + name);
    for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
      end = text.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << name;
      routed.push_back(text.substr(start, end - start));
    }
  }
  EXPECT_TRUE(fallback) << "the sample has calls of hundreds that no passport names";
  std::sort(records.begin(), records.end());
  std::sort(routed.begin(), routed.end());
  EXPECT_GE(records.size(), 40u);
  EXPECT_EQ(routed, records);
}

// A log that cannot be written does not stop the run half-way through a report: a full disk
// (Linux's /dev/full), and a reader of the log that has gone (a broken pipe: SIGPIPE on Linux,
// ERROR_NO_DATA on Windows).
class BatchLogTest : public TFolderTestWithParam<bool> {};

TEST_P(BatchLogTest, ALogThatCannotBeWrittenDoesNotStopTheRun) {
  const bool full_disk = GetParam();
#ifdef _WIN32
  if (full_disk)
    GTEST_SKIP() << "Windows has no device that is always full; the broken pipe is its case";
#endif
  WriteFixedFolder("");
  const std::vector<std::string> args{"--mode", "exchange"};
  const TProcessResult run = full_disk ? RunProcess(BatchProgram(), args, "/dev/full")
                                       : RunProcess(BatchProgram(), args, TStdout::ReaderGone);

  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "ern-batch: протокол не удалось вывести полностью\n");
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/Северная.rpt"), Crlf({kRecord1, kRecord2, kRecord3}));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/АТС 43999.rpt"), Crlf({kRecord4}));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/отчет1.rpt"), ReportBytes());
}

INSTANTIATE_TEST_SUITE_P(Outputs, BatchLogTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "FullDisk" : "ReaderGone"; });

TEST_F(BatchTest, HelpPrintsTheUsageAndDoesNothing) {
  WriteFixedFolder("");
  const TProcessResult run = Batch({"--help"});

  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out.rfind("Использование: ern-batch [--mode exchange|date|both] [ПАПКА]\n", 0), 0u)
      << run.Out;
  EXPECT_NE(run.Out.find("\nВерсия " ERN_EXPECTED_VERSION ".\n"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(Entries("ОТЧЕТЫ"), std::vector<std::string>{"отчет1.rpt"});
}

// The version of the project, as packages and scripts read it; the folder is not touched.
TEST_F(BatchTest, VersionPrintsTheVersionAndDoesNothing) {
  WriteFixedFolder("");
  const TProcessResult run = Batch({"--version"});
  const TProcessResult with_mode = Batch({"--mode", "date", "--version", "."});

  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "ern-batch " ERN_EXPECTED_VERSION "\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(with_mode.Status, 0);
  EXPECT_EQ(with_mode.Out, run.Out);
  EXPECT_EQ(Entries("ОТЧЕТЫ"), std::vector<std::string>{"отчет1.rpt"});
}

struct TArgumentsCase {
  std::string Name;
  std::vector<std::string> Args;
};

void PrintTo(const TArgumentsCase& c, std::ostream* out) {
  *out << c.Name;
}

class BatchArgumentsTest : public TFolderTestWithParam<TArgumentsCase> {};

// Wrong arguments stop it before anything is touched.
TEST_P(BatchArgumentsTest, EndsWithStatusTwoAndTouchesNothing) {
  WriteFixedFolder("");
  MakeFolders("работа");
  const TProcessResult run = Batch(GetParam().Args);

  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err.rfind("ern-batch: ", 0), 0u) << run.Err;
  EXPECT_EQ(run.Err.back(), '\n');
  EXPECT_EQ(Entries("ОТЧЕТЫ"), std::vector<std::string>{"отчет1.rpt"});
  EXPECT_EQ(Entries("работа"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Wrong, BatchArgumentsTest,
    ::testing::Values(TArgumentsCase{"ModeWithoutValue", {"--mode"}},
                      TArgumentsCase{"UnknownMode", {"--mode", "week"}},
                      TArgumentsCase{"ModeInOtherCase", {"--mode=Exchange"}},
                      TArgumentsCase{"UnknownOption", {"--sort"}},
                      TArgumentsCase{"UnknownShortOption", {"-m", "date"}},
                      TArgumentsCase{"TwoFolders", {".", "работа"}},
                      TArgumentsCase{"FolderAndBadMode", {"работа", "--mode", "x"}},
                      TArgumentsCase{"EmptyFolder", {""}},
                      TArgumentsCase{"MissingFolder", {"нет-такой-папки"}},
                      TArgumentsCase{"SettleWithoutWatch", {"--settle", "1"}},
                      TArgumentsCase{"SettleWithoutTime", {"--watch", "--settle"}},
                      TArgumentsCase{"SettleNotANumber", {"--watch", "--settle", "2s"}},
                      TArgumentsCase{"SettleTooFine", {"--watch", "--settle=0.0001"}},
                      TArgumentsCase{"SettleTooLong", {"--watch", "--settle", "86401"}},
                      TArgumentsCase{"WatchMissingFolder", {"--watch", "нет-такой-папки"}},
                      // Linux has no such option; on Windows only the service control manager
                      // starts a service.
                      TArgumentsCase{"ServiceOutsideTheServiceManager", {"--service", "работа"}},
                      TArgumentsCase{"FileForFolder", {"ОТЧЕТЫ/отчет1.rpt"}}),
    [](const auto& info) { return info.param.Name; });

TEST_F(BatchTest, WrongArgumentsShowTheUsageOnStandardError) {
  const TProcessResult help = Batch({"--help"});
  const TProcessResult wrong = Batch({"--mode", "week"});

  EXPECT_EQ(wrong.Err, "ern-batch: неверный режим «week»: exchange, date или both\n" + help.Out);
}

// Each argument reaches the program as it was given, whatever it holds: letters outside the
// machine's code page (on Windows the arguments are read as UTF-16), blanks, quotes and
// backslashes (the Windows command line quotes and escapes them). The error text gives both back.
TEST_F(BatchTest, TheArgumentsReachItAsTheyWereGiven) {
  const std::string folder = "рабочая папка \"№2\" \\ё\\";
  const std::string option = "-ключ\\\"x";
  const TProcessResult two = Batch({"Тест", folder});
  const TProcessResult unknown = Batch({option});

  EXPECT_EQ(two.Status, 2);
  EXPECT_EQ(two.Err.substr(0, two.Err.find('\n') + 1),
            "ern-batch: папка задана дважды: «Тест» и «" + folder + "»\n");
  EXPECT_EQ(unknown.Err.substr(0, unknown.Err.find('\n') + 1),
            "ern-batch: неизвестный параметр «" + option + "»\n");
}

TEST_F(BatchTest, AFolderThatCannotBeEnteredIsNamed) {
  const TProcessResult run = Batch({"нет-такой-папки"});

  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err,
            "ern-batch: не удается перейти в папку «нет-такой-папки»: No such file or directory\n");
}

}  // namespace
}  // namespace ern::test
