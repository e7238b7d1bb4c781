// Bad input loses nothing and crashes nothing: junk, zero bytes, a huge line, lone CRs, damaged
// passports, names that Windows-1251 cannot write, a folder that is a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "files/io_error.h"
#include "sorting/report_run.h"
#include "sorting/start_up.h"
#include "tests/reliability/reliability_support.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

std::string Junk(std::mt19937& random, std::size_t size) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(byte(random));
  return bytes;
}

// Random bytes, and random bytes shaped like reports (valid dates, junk after them): whatever
// happens, nothing is lost or doubled; where every key is a date, the run succeeds.
TEST(BadReports, BinaryJunk) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TWorkFolder folder;
    std::mt19937 random(seed);
    TScenario s;
    s.Mode = static_cast<int>(seed % 3);
    s.Reports.push_back({"junk.rpt", Junk(random, 4000)});
    std::string shaped;
    for (int i = 0; i < 40; ++i) {
      std::string line(1, '0');
      line += std::to_string(1 + i % 9);
      line += ".02.2024";
      line += Junk(random, 40);
      for (char& c : line)
        if (c == '\r' || c == '\x1A')
          c = 'x';
      shaped += line + (i % 3 == 0 ? "\r" : "\r\n");
    }
    s.Reports.push_back({"shaped.rpt", shaped});
    Lay(s);
    const auto code = StartAndRun(1 == s.Mode ? 1 : s.Mode);
    ExpectEveryLineOnce(s, {.AllArchived = !code.has_value(), .Clean = true});
    if (code.has_value()) {
      // Only a key that cannot name a file ends such a run.
      EXPECT_TRUE(*code == 123 || *code == 206) << *code;
    }
    if (HasFailure())
      break;
  }
}

// Zero bytes in a line go to the output unchanged; a zero byte in the key cannot name a file:
// the run ends with 123 and leaves no trace.
TEST(BadReports, ZeroBytes) {
  TWorkFolder folder;
  TScenario s;
  const std::string line =
      std::string("01.03.2024 ") + std::string("\0\0ab\0", 5) + std::string(20, '\0') + "end";
  s.Reports.push_back({"zero.rpt", line + "\r\n" + std::string("\0\0\0\r\n", 5)});
  Lay(s);
  EXPECT_EQ(StartAndRun(1), std::nullopt);
  ExpectEveryLineOnce(s, {.AllArchived = true, .Clean = true});
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/01.03.2024.rpt"), line + "\r\n");

  TWorkFolder second;
  TScenario bad;
  bad.Reports.push_back({"zero.rpt", "01.03.2024 ok line with a good key\r\n" +
                                         std::string("01.0\0.2024 ", 11) +
                                         "a line whose key holds a zero byte\r\n"});
  Lay(bad);
  EXPECT_EQ(StartAndRun(1), 123);
  ExpectEveryLineOnce(bad, {.AllArchived = false, .Clean = true});
  EXPECT_TRUE(Entries("ОТЧЕТЫ/Новые").empty());
}

// A line of 100 MB (less under the sanitizers) is routed whole; the report around it is read
// and written in blocks.
TEST(BadReports, HugeLine) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr std::uintmax_t kSize = 16u << 20;
#else
  constexpr std::uintmax_t kSize = 100u << 20;
#endif
  TWorkFolder folder;
  MakeFolders("ОТЧЕТЫ/Новые");
  MakeFolders("ОТЧЕТЫ/Старые");
  const std::string head = "01.03.2024 a line of zero bytes follows";
  const std::string next = "02.03.2024 the line after it, routed as well";
  {
    std::ofstream out(DiskPath("ОТЧЕТЫ/big.rpt"), std::ios::binary);
    out << head;
  }
  // The zero bytes come from a sparse extension: quick to make, whatever the size.
  std::filesystem::resize_file(DiskPath("ОТЧЕТЫ/big.rpt"), kSize);
  {
    std::ofstream out(DiskPath("ОТЧЕТЫ/big.rpt"), std::ios::binary | std::ios::app);
    out << "\r\n" << next << "\r\n";
  }
  EXPECT_EQ(StartAndRun(1), std::nullopt);
  EXPECT_TRUE(Exists("ОТЧЕТЫ/Старые/big.rpt"));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/02.03.2024.rpt"), next + "\r\n");
  const auto path = DiskPath("ОТЧЕТЫ/Новые/01.03.2024.rpt");
  ASSERT_EQ(std::filesystem::file_size(path), kSize + 2);
  std::ifstream in(path, std::ios::binary);
  std::string chunk(head.size(), '\0');
  in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  EXPECT_EQ(chunk, head);
  std::vector<char> block(1 << 20);
  std::uintmax_t zeros = 0;
  bool only_zeros = true;
  for (std::uintmax_t left = kSize - head.size(); left > 0;) {
    const auto take = static_cast<std::streamsize>(std::min<std::uintmax_t>(left, block.size()));
    in.read(block.data(), take);
    ASSERT_EQ(in.gcount(), take);
    for (std::streamsize i = 0; i < take; ++i)
      only_zeros = only_zeros && block[static_cast<std::size_t>(i)] == '\0';
    zeros += static_cast<std::uintmax_t>(take);
    left -= static_cast<std::uintmax_t>(take);
  }
  EXPECT_TRUE(only_zeros);
  EXPECT_EQ(zeros, kSize - head.size());
  chunk.assign(2, '\0');
  in.read(chunk.data(), 2);
  EXPECT_EQ(chunk, "\r\n");
}

// A lone CR ends a line; a lone LF stays in it.
TEST(BadReports, CarriageReturnsOnly) {
  TWorkFolder folder;
  TScenario s;
  s.Reports.push_back({"cr.rpt",
                       "01.03.2024 first record line here\r01.03.2024 second\nwith a line "
                       "feed\rshort\r02.03.2024 third record line, last\r"});
  Lay(s);
  EXPECT_EQ(StartAndRun(1), std::nullopt);
  ExpectEveryLineOnce(s, {.AllArchived = true, .Clean = true});
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/01.03.2024.rpt"),
            "01.03.2024 first record line here\r\n01.03.2024 second\nwith a line feed\r\n");
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/02.03.2024.rpt"), "02.03.2024 third record line, last\r\n");
}

// Passports with zero bytes, huge values and no key at all are rejected each with its line, or,
// where they pass, their exchange's key is checked when a line is routed to it.
TEST(BadPassports, RejectedOrCaughtAtTheirFirstLine) {
  TWorkFolder folder;
  const auto passport = [](const std::string& folder_name, const std::string& bytes) {
    MakeFolders(folder_name);
    WriteBytes(folder_name + "/pasport.dat", bytes);
  };
  passport("nokeys", "no key=value line here\r\n=Site\r\n");
  passport("huge", "Site=Big\r\nCell=99999999999999999999999\r\nNumber1=12345\r\n");
  passport("hugenumber", "Site=Big\r\nCell=50\r\nNumber1=" + std::string(100000, '9') + "\r\n");
  passport("zeros", std::string("\0\0\0\r\n", 5) + std::string("Site=\0", 6) + "\r\n");
  passport("zerosite", std::string("Site=Se\0ver\r\nCell=50\r\nNumber1=11111\r\n", 38));
  passport("longsite", "Site=" + std::string(300, 's') + "\r\nCell=50\r\nNumber1=22222\r\n");
  MakeReportFolders();
  TMemoryLog log;
  TMainState state;
  StartUp(state, log);
  std::vector<std::string> lines = LogOf(log);
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected = {
      "Файл паспорта АТС huge:\nНедопустимая емкость АТС",
      "Файл паспорта АТС hugenumber:\nНедопустимая нумерация первой сотни",
      "Файл паспорта АТС nokeys:\nНе задано наименование пункта установки",
      // A site of one zero byte is a site; the capacity is missing.
      "Файл паспорта АТС zeros:\nНедопустимая емкость АТС",
      std::string("Se\0ver : 11111", 14),
      std::string(300, 's') + " : 22222",
      "Найдено АТС: 2",
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(state.ExchangeCount, 2);

  // Routing to them: a zero byte or a name too long for its path cannot name a file.
  for (const char* hundred : {"11111", "22222"}) {
    WriteBytes("ОТЧЕТЫ/a.rpt", std::string("01.03.2024 10:15 0042 ") + hundred + " rest\r\n");
    state.SortMode = 0;
    TMemoryLog run_log;
    try {
      ProcessReports(state, run_log);
      ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Code(), std::string(hundred) == "11111" ? 123 : 206);
    }
    EXPECT_TRUE(Exists("ОТЧЕТЫ/a.rpt"));
    EXPECT_TRUE(Entries("ОТЧЕТЫ/Новые").empty());
    EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"a.rpt", "Новые", "Старые"}));
  }
}

// A name that Windows-1251 cannot write is not listed: it stays where it is, and the run goes on
// with the others.
TEST(BadNames, UnwritableReportNameStays) {
  TWorkFolder folder;
  TScenario s;
  s.Reports.push_back({"ok.rpt", "01.03.2024 a record line of the good report\r\n"});
  Lay(s);
  WriteBytes("ОТЧЕТЫ/日本.rpt", "01.03.2024 a record line nobody may route\r\n");
  TMemoryLog log;
  EXPECT_EQ(StartAndRun(1, &log), std::nullopt);
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/日本.rpt"), "01.03.2024 a record line nobody may route\r\n");
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/01.03.2024.rpt"),
            "01.03.2024 a record line of the good report\r\n");
  EXPECT_EQ(LogOf(log).back(), "Обработано файлов отчетов: 1");
}

// "ОТЧЕТЫ\Новые" is a file: the start-up cannot create the folder and says nothing; the run
// ends with 103 at the first record line and leaves no trace.
TEST(BadFolders, OutputFolderIsAFile) {
  TWorkFolder folder;
  MakeFolders("ОТЧЕТЫ/Старые");
  WriteBytes("ОТЧЕТЫ/Новые", "a file, not a folder");
  WriteBytes("ОТЧЕТЫ/a.rpt", "01.03.2024 a record line with nowhere to go\r\n");
  EXPECT_EQ(StartAndRun(1), 103);
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые"), "a file, not a folder");
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"a.rpt", "Новые", "Старые"}));
  EXPECT_TRUE(Entries("ОТЧЕТЫ/Старые").empty());
}

}  // namespace
}  // namespace ern::test
