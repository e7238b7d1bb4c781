// Walking the rows that the memo's lines wrap into, over lines of known rows.
#include "ui/memo_row_walk.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <vector>

namespace ern::test {
namespace {

using Row = ui::TRowPos<std::size_t, std::size_t>;

// Three lines of 2, 1 and 3 rows: six rows, numbered from the top.
const std::vector<std::size_t> kRowsOfLines = {2, 1, 3};
const Row kRows[] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};

std::size_t RowsOf(std::size_t line) {
  return kRowsOfLines.at(line);
}

struct WalkCase {
  std::size_t from;  // in kRows
  std::size_t rows;
  std::size_t up;    // in kRows
  std::size_t down;  // in kRows
};

std::ostream& operator<<(std::ostream& out, const WalkCase& c) {
  return out << "from " << c.from << " by " << c.rows;
}

class MemoRowWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(MemoRowWalk, StopsAtTheRowOrTheEdgeOfTheText) {
  const WalkCase& c = GetParam();
  std::vector<std::size_t> asked;
  const auto rows_of = [&asked](std::size_t line) {
    asked.push_back(line);
    return RowsOf(line);
  };
  const Row up = ui::RowsUp(kRows[c.from], c.rows, rows_of);
  EXPECT_EQ(up, kRows[c.up]) << up.line << ":" << up.row;
  const Row down = ui::RowsDown(kRows[c.from], c.rows, kRowsOfLines.size(), rows_of);
  EXPECT_EQ(down, kRows[c.down]) << down.line << ":" << down.row;
  // Only the lines passed are laid out.
  for (const std::size_t line : asked) {
    EXPECT_GE(line, kRows[c.up].line);
    EXPECT_LE(line, kRows[c.down].line);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoRowWalk,
                         testing::Values(WalkCase{0, 0, 0, 0}, WalkCase{3, 0, 3, 3},
                                         WalkCase{2, 1, 1, 3}, WalkCase{3, 2, 1, 5},
                                         WalkCase{4, 4, 0, 5}, WalkCase{5, 5, 0, 5},
                                         WalkCase{0, 6, 0, 5}, WalkCase{1, 1, 0, 2},
                                         WalkCase{5, 100, 0, 5}));

// Qt counts lines signed and rows as int.
TEST(MemoRowWalk, SignedCounts) {
  using QtRow = ui::TRowPos<long long, int>;
  const auto rows_of = [](long long line) { return static_cast<int>(RowsOf(line)); };
  EXPECT_EQ(ui::RowsUp(QtRow{2, 1}, 3, rows_of), (QtRow{0, 1}));
  EXPECT_EQ(ui::RowsDown(QtRow{0, 1}, 3, 3LL, rows_of), (QtRow{2, 1}));
}

}  // namespace
}  // namespace ern::test
