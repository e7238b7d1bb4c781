// The report read in large blocks gives the lines that LineFile gives, whatever the bytes.
#include "sorting/report_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "files/line_file.h"
#include "files/texts.h"
#include "tests/support/work_folder.h"

namespace ern::test {
namespace {

// The scan hands out string_views, which own no bytes, so each line is copied before the callback
// returns. Returning true asks for the next line.
std::vector<std::string> ScannedLines(const std::string& bytes) {
  WriteBytes("r.rpt", bytes);
  std::vector<std::string> lines;
  TReportScan::EachLine("r.rpt", [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  return lines;
}

// AtEnd is asked before each read, so an empty file gives no lines rather than one empty line.
std::vector<std::string> LineFileLines(const std::string& bytes) {
  WriteBytes("l.rpt", bytes);
  LineFile file;
  file.OpenRead("l.rpt");
  std::vector<std::string> lines;
  while (!file.AtEnd())
    lines.push_back(file.ReadLine());
  file.CloseFile();
  return lines;
}

TEST(ReportScan, GivesTheLinesOfTheReadingRules) {
  TWorkFolder folder;
  // CR ends a line, alone or with a following LF, while a lone LF stays in the line: "a\r\r\nb"
  // gives "a", "" and "b". The byte 0x1A ends the text. Its literals are split because a hex
  // escape would take the following letters as further digits.
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } kCases[] = {
      {"abc\r\ndef\r\n", {"abc", "def"}},
      {"abc\r\ndef", {"abc", "def"}},
      {"a\rb", {"a", "b"}},
      {"a\nb\r\n", {"a\nb"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"", {}},
      {"\x1A"
       "abc\r\n",
       {}},
      {"ab\x1A"
       "cd\r\n",
       {"ab"}},
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ScannedLines(c.bytes), c.lines) << c.bytes;
    EXPECT_EQ(LineFileLines(c.bytes), c.lines) << c.bytes;
  }
}

// Random texts of CR, LF, end marks and letters, with lines across the blocks' edges.
TEST(ReportScan, AgreesWithLineFileOnRandomBytes) {
  TWorkFolder folder;
  std::mt19937 random(7);
  // The end mark must stay last, since taking the index modulo 4 is what leaves it out.
  const char kBytes[] = {'\r', '\n', 'x', 'y', '\x1A'};
  for (int round = 0; round < 60; ++round) {
    std::string bytes;
    // The first 30 rounds use 0 to 299 bytes; the later ones pass two block edges.
    const std::size_t size = round < 30 ? random() % 300 : TReportScan::kBlockSize * 2 + 7;
    const int marks = round % 3 == 0;  // most texts without an end mark
    for (std::size_t i = 0; i < size; ++i)
      bytes.push_back(kBytes[random() % (marks ? 5 : 4)]);
    ASSERT_EQ(ScannedLines(bytes), LineFileLines(bytes)) << "round " << round;
  }
}

TEST(ReportScan, StopsWhenAskedAndRaisesForAMissingReport) {
  TWorkFolder folder;
  WriteBytes("r.rpt", "1\r\n2\r\n3\r\n");
  int seen = 0;
  // The second call returns false (2 < 2), so the third line is never delivered.
  TReportScan::EachLine("r.rpt", [&](std::string_view) { return ++seen < 2; });
  EXPECT_EQ(seen, 2);
  EXPECT_THROW(TReportScan::EachLine("none.rpt", [](std::string_view) { return true; }), IoError);
}

}  // namespace
}  // namespace ern::test
