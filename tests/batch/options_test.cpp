// ern-batch's command line as the sort modes make it: each mode's word, the default, the usage
// text with a line for each mode, and the manual page that lists the same words.
#include "batch/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sorting/sort_modes.h"
#include "tests/batch/batch_support.h"

namespace ern::test {
namespace {

using batch::ParseOptions;

TEST(BatchOptionsTest, EachModeWordGivesItsSortMode) {
  for (const TSortModeRow& row : kSortModes) {
    const std::string word(row.Word);
    EXPECT_EQ(ParseOptions({"--mode", word}).SortMode, row.Value) << word;
    EXPECT_EQ(ParseOptions({"--mode=" + word, "."}).SortMode, row.Value) << word;
  }
}

TEST(BatchOptionsTest, WithoutAModeItSortsAsTheWindowPreselects) {
  const batch::TBatchOptions options = ParseOptions({"."});
  EXPECT_EQ(options.Error, "");
  EXPECT_EQ(options.SortMode, 2);
}

TEST(BatchOptionsTest, AWrongModeNamesTheWords) {
  EXPECT_EQ(ParseOptions({"--mode", "week"}).Error,
            "неверный режим «week»: exchange, date или both");
  EXPECT_EQ(ParseOptions({"--mode"}).Error, "после --mode нужен режим: exchange, date или both");
}

// The usage names the words in the synopsis and gives a line to each mode, with its item's text,
// between the lines before and after them.
TEST(BatchOptionsTest, TheUsageHasALineForEachMode) {
  const std::string usage = batch::UsageText();
  EXPECT_EQ(usage.rfind("Использование: ern-batch [--mode exchange|date|both] [ПАПКА]\n", 0), 0u)
      << usage;
  EXPECT_NE(usage.find("\nзапуск обработки, и печатает протокол в UTF-8.\n"
                       "  --mode exchange  по наименованию пункта установки АТС\n"
                       "  --mode date      по дате разговора\n"
                       "  --mode both      по обоим параметрам (по умолчанию)\n"
                       "  --watch          обрабатывать отчеты"),
            std::string::npos)
      << usage;
}

std::vector<std::string> ManualPageLines() {
  const std::filesystem::path page =
      Native(HostPath(ERN_SAMPLE_FOLDER)).parent_path() / "batch" / "ern-batch.1";
  std::ifstream in(page, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The manual page lists the modes by hand: its synopsis and its --mode option name every word of
// the table, in the table's order.
TEST(BatchOptionsTest, TheManualPageNamesEveryMode) {
  const std::vector<std::string> lines = ManualPageLines();
  ASSERT_FALSE(lines.empty());
  std::string synopsis = ".IR ";
  for (const TSortModeRow& row : kSortModes)
    synopsis += std::string(row.Word) + (row.Value + 1 < kSortModeCount ? " | " : " ]");
  EXPECT_NE(std::find(lines.begin(), lines.end(), synopsis), lines.end()) << synopsis;

  auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with(".BI \\-\\-mode");
  });
  ASSERT_NE(at, lines.end());
  for (const TSortModeRow& row : kSortModes) {
    at = std::find(at, lines.end(), ".B " + std::string(row.Word));
    EXPECT_NE(at, lines.end()) << row.Word;
  }
}

}  // namespace
}  // namespace ern::test
