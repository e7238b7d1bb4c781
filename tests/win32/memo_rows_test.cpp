// Where Memo1 wraps a line: after the last blank that fits, inside a word wider than the box, and
// never between the two halves of a character outside the basic plane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/memo_rows.h"

namespace ern::test {
namespace {

// Every character 10 pixels wide.
std::vector<int> Even(const std::wstring& line) {
  std::vector<int> x(line.size() + 1);
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<int>(i) * 10;
  return x;
}

struct WrapCase {
  const wchar_t* line;
  int width;
  std::vector<std::size_t> starts;
};

class WrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, RowsStartWhereTheLineBreaks) {
  const std::wstring line = GetParam().line;
  EXPECT_EQ(win32::WrapRows(line, Even(line), GetParam().width), GetParam().starts);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WrapTest,
    testing::Values(
        // An empty line and one that fits take one row.
        WrapCase{L"", 50, {0}}, WrapCase{L"abcde", 50, {0}},
        // After the last blank that fits; blanks at a row's end stand beyond the width.
        WrapCase{L"ab cd ef", 40, {0, 3, 6}}, WrapCase{L"ab cd ef", 50, {0, 6}},
        WrapCase{L"abcd   ef", 40, {0, 7}}, WrapCase{L"abc def", 60, {0, 4}},
        WrapCase{L"abc  ", 30, {0}},
        // A word wider than the box breaks after the last character that fits.
        WrapCase{L"abcdefghij", 40, {0, 4, 8}}, WrapCase{L"ab cdefghij", 40, {0, 3, 7}},
        // Narrower than one character: one a row.
        WrapCase{L"abc", 5, {0, 1, 2}},
        // A surrogate pair stays whole.
        WrapCase{L"ab\xD83D\xDE00", 30, {0, 2}}));

TEST(WrapRowsTest, CharactersOfTheirOwnWidthsAndTabs) {
  const std::wstring line = L"i\tWWW";
  // i 4 pixels, the tab on to 32, W 12 each.
  const std::vector<int> x = {0, 4, 32, 44, 56, 68};
  EXPECT_EQ(win32::WrapRows(line, x, 60), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(win32::WrapRows(line, x, 68), (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace ern::test
