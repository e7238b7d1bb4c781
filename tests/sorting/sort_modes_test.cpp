// The table of the sort modes: each mode's value, word, item text and key, and what a value or a
// word that names no mode gives.
#include "sorting/sort_modes.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <string>

#include "sorting/sort_keys.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

struct TModeFacts {
  int Value;
  std::string ItemText;  // UTF-8
  std::string Key;       // UTF-8, of the line of KeyOfEveryMode
};

// Every mode, by its word: a new row of the table needs its facts here.
const std::map<std::string, TModeFacts, std::less<>> kFacts = {
    {"exchange", {0, " по наименованию пункта установки АТС ", "Север"}},
    {"date", {1, " по дате разговора ", "01.02.2003"}},
    {"both", {2, " по обоим параметрам ", "Север 01.02.2003"}},
};

TEST(SortModesTest, EveryModeHasItsValueTextAndKey) {
  const std::string line = W(Rec("01.02.2003", "12345", " 0:31"));
  for (const TSortModeRow& row : kSortModes) {
    SCOPED_TRACE(std::string(row.Word));
    const auto facts = kFacts.find(row.Word);
    ASSERT_NE(facts, kFacts.end());
    EXPECT_EQ(row.Value, facts->second.Value);
    EXPECT_EQ(U(row.ItemText), facts->second.ItemText);
    const TMainState state = Register({{"Север", "12345"}}, row.Value);
    EXPECT_EQ(U(SortKey(state, line)), facts->second.Key);
    std::string key;
    TKeySearch(state).SortKeyInto(line, &key);
    EXPECT_EQ(U(key), facts->second.Key);
  }
}

TEST(SortModesTest, WordsAndTextsAreDistinct) {
  std::set<std::string_view> words;
  std::set<std::string_view> texts;
  for (const TSortModeRow& row : kSortModes) {
    EXPECT_FALSE(row.Word.empty());
    EXPECT_TRUE(words.insert(row.Word).second) << row.Word;
    EXPECT_TRUE(texts.insert(row.ItemText).second) << U(row.ItemText);
  }
}

TEST(SortModesTest, EachWordNamesItsModeByteForByte) {
  for (const TSortModeRow& row : kSortModes)
    EXPECT_EQ(SortModeNamed(row.Word), row.Value) << row.Word;
  EXPECT_EQ(SortModeNamed("Exchange"), std::nullopt);
  EXPECT_EQ(SortModeNamed("date "), std::nullopt);
  EXPECT_EQ(SortModeNamed(""), std::nullopt);
}

// The window opens with the sort by both checked, and a value that names no mode sorts by both.
TEST(SortModesTest, TheInitialModeAndEveryOtherValueSortByBoth) {
  EXPECT_EQ(kSortModes[kInitialSortMode].Word, "both");
  for (const int value : {-1, kSortModeCount, 7, INT_MAX, INT_MIN})
    EXPECT_EQ(SortModeOf(value).Word, "both") << value;
  for (const TSortModeRow& row : kSortModes)
    EXPECT_EQ(&SortModeOf(row.Value), &row);
}

}  // namespace
}  // namespace ern::test
