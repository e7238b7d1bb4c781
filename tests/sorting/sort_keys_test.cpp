#include "sorting/sort_keys.h"

#include <gtest/gtest.h>

#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

struct KeyCase {
  const char* Name;
  std::vector<TExchange> Exchanges;
  int Mode;
  std::string Line;  // UTF-8
  std::string Key;   // UTF-8
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Name; }
};

// Columns 11 to 22 with the hundred 12345 at columns 12 to 16.
const std::string kEarly12345 = " 12345x     ";

const TExchange kNorth{"Север", "12345"};

std::vector<KeyCase> KeyCases() {
  const std::string date = "01.02.2003";
  return {
      {"ExampleByExchange", {kNorth}, 0, Rec(date, "12345", " 0:31"), "Север"},
      {"ExampleByDate", {kNorth}, 1, Rec(date, "12345", " 0:31"), "01.02.2003"},
      {"ExampleBoth", {kNorth}, 2, Rec(date, "12345", " 0:31"), "Север 01.02.2003"},
      {"ExampleFallbackByExchange", {kNorth}, 0, Rec(date, "54321", " 0:31"), "АТС 54321"},
      {"ExampleFallbackByDate", {kNorth}, 1, Rec(date, "54321", " 0:31"), "01.02.2003"},
      {"ExampleFallbackBoth", {kNorth}, 2, Rec(date, "54321", " 0:31"), "АТС 54321 01.02.2003"},
      {"EmptyRegister", {}, 0, Rec(date, "12345", ""), "АТС 12345"},
      // Only the first occurrence counts: 12345 at column 12 spoils the one at column 23.
      {"EarlierOccurrenceDoesNotMatch", {kNorth}, 0, date + kEarly12345 + "12345 x", "АТС 12345"},
      {"EarlierOccurrenceThenSecondNumber",
       {{"Север", "12345", "2345x"}},
       0,
       date + " 12345      2345x 9",
       "Север"},
      // The search goes on with the later exchanges: a six-character number whose first
      // occurrence is at column 23 matches.
      {"EarlierOccurrenceThenLaterExchange",
       {kNorth, {"Юг", "12345 "}},
       0,
       date + kEarly12345 + "12345 x",
       "Юг"},
      {"NumberAfterColumn23DoesNotMatch", {kNorth}, 0, Rec(date, "x1234", "5"), "АТС x1234"},
      {"NumberOfOtherLength", {{"Юг", "1234"}}, 0, Rec(date, "12345", ""), "Юг"},
      {"EmptyNumbersNeverMatch", {{"Пусто", "", ""}}, 0, Rec(date, "12345", ""), "АТС 12345"},
      // Shared numbers: both numbers of an exchange are tried before the next exchange.
      {"SharedFirstHundred",
       {{"Альфа", "11111", "22222"}, {"Бета", "22222", "11111"}},
       0,
       Rec(date, "11111", ""),
       "Альфа"},
      {"SharedSecondHundred",
       {{"Альфа", "11111", "22222"}, {"Бета", "22222", "11111"}},
       0,
       Rec(date, "22222", ""),
       "Альфа"},
      {"SharedRegisterOrderWins",
       {{"Бета", "22222", "11111"}, {"Альфа", "11111", "22222"}},
       0,
       Rec(date, "11111", ""),
       "Бета"},
      {"SameSiteSameKey",
       {{"Восток", "11111"}, {"Восток", "22222"}},
       0,
       Rec(date, "22222", ""),
       "Восток"},
      // A small exchange matches by its quoted НЕТ text only where that text stands first at
      // column 23.
      {"QuotedNoNumberMatches", {{"Юг", "33333"}}, 0, Rec(date, "\"НЕТ\"", " 1"), "Юг"},
      {"QuotedNoNumberEarlier",
       {{"Юг", "33333"}},
       0,
       date + " \"НЕТ\"      \"НЕТ\"",
       "АТС \"НЕТ\""},
      {"FallbackKeepsSpaces", {kNorth}, 0, Rec(date, "     ", "x"), "АТС      "},
      {"FallbackKeepsPunctuation", {kNorth}, 0, Rec(date, "a\\b/\"", ""), "АТС a\\b/\""},
      {"Line27ByExchange", {kNorth}, 0, Rec(date, "12345", ""), "Север"},
      {"Line27Fallback", {kNorth}, 0, Rec(date, "98765", ""), "АТС 98765"},
      {"Line27Both", {kNorth}, 2, Rec(date, "98765", ""), "АТС 98765 01.02.2003"},
      {"DateIsFirstTenWhateverTheyHold", {kNorth}, 1, Rec("ab.cd.efgh", "12345", ""), "ab.cd.efgh"},
      {"OtherModeIsBoth", {kNorth}, 7, Rec(date, "12345", ""), "Север 01.02.2003"},
      {"NegativeModeIsBoth", {kNorth}, -1, Rec(date, "54321", ""), "АТС 54321 01.02.2003"},
  };
}

class SortKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(SortKeyTest, KeyOfLine) {
  const KeyCase& c = GetParam();
  const TMainState state = Register(c.Exchanges, c.Mode);
  EXPECT_EQ(U(SortKey(state, W(c.Line))), c.Key) << c.Line;
}

// The pool's search, with the register prepared once, gives the same keys; the string it writes
// into holds the key of the last line only.
TEST_P(SortKeyTest, PreparedSearchGivesTheSameKey) {
  const KeyCase& c = GetParam();
  const TMainState state = Register(c.Exchanges, c.Mode);
  const TKeySearch search(state);
  std::string key = W("ключ прошлой строки");
  search.SortKeyInto(W(c.Line), &key);
  EXPECT_EQ(U(key), c.Key) << c.Line;
}

INSTANTIATE_TEST_SUITE_P(Table, SortKeyTest, testing::ValuesIn(KeyCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SortKey, OnlyRegisteredEntriesAreSearched) {
  TMainState state = Register({{"Север", "11111"}, {"Юг", "22222"}}, 0);
  state.ExchangeCount = 1;  // the entry after the count means nothing
  EXPECT_EQ(U(ExchangeKey(state, W(Rec("01.02.2003", "22222", "")))), "АТС 22222");
  std::string key;
  TKeySearch(state).SortKeyInto(W(Rec("01.02.2003", "22222", "")), &key);
  EXPECT_EQ(U(key), "АТС 22222");
}

// Registers whose numbers share their first characters, repeat, are empty or of other lengths,
// and lines that hold them at column 23 and before it: the prepared search gives the key of the
// rules for every line.
TEST(SortKey, PreparedSearchAgreesWithTheRulesOnMixedRegisters) {
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  const std::vector<std::string> numbers = {"12345", "1234",  "123456", "",  "22222",
                                            "2222",  "12345", "54321",  "x", "222223"};
  for (int round = 0; round < 200; ++round) {
    std::vector<TExchange> exchanges;
    const std::uint32_t count = next(8);
    for (std::uint32_t i = 0; i < count; ++i) {
      exchanges.push_back({"АТС" + std::to_string(i), numbers[next(numbers.size())],
                           numbers[next(numbers.size())]});
    }
    const TMainState state = Register(exchanges, 0);
    const TKeySearch search(state);
    for (int l = 0; l < 20; ++l) {
      std::string line =
          Rec("01.02.2003", numbers[next(numbers.size())], numbers[next(numbers.size())]);
      if (next(4) == 0)
        line.replace(11, numbers[next(numbers.size())].size(), numbers[next(numbers.size())]);
      line.resize(std::min<std::size_t>(line.size(), 20 + next(20)));
      std::string key;
      search.SortKeyInto(W(line), &key);
      EXPECT_EQ(key, ExchangeKey(state, W(line))) << "round " << round << ": " << line;
    }
  }
}

TEST(SortKey, PartsAreTheKeysOfTheirModes) {
  const TMainState state = Register({kNorth}, 2);
  const std::string line = W(Rec("31.12.1999", "12345", "tail"));
  EXPECT_EQ(U(ExchangeKey(state, line)), "Север");
  EXPECT_EQ(DateKey(line), "31.12.1999");
}

}  // namespace
}  // namespace ern::test
