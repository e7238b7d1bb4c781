// The rows that Memo1's scroll bar counts, held against a plain list of every line's rows through
// a long mix of lines laid out, changed, joined and split.
#include "app/memo_edit_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace ern::test {
namespace {

// Every line's rows as known: 1 where a line was not laid out since it last changed.
class PlainRows {
 public:
  explicit PlainRows(size_t lines) : rows_(lines, 1) {}

  void Learn(size_t line, int rows) { rows_[line] = std::max(rows, 1); }
  void Replace(size_t first, size_t last, size_t count) {
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(first),
                rows_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(first), count, 1);
  }
  size_t Lines() const { return rows_.size(); }

  // Every row of the text in order.
  std::vector<TMemoEditRows::TRow> All() const {
    std::vector<TMemoEditRows::TRow> all;
    for (size_t line = 0; line < rows_.size(); ++line) {
      for (int row = 0; row < rows_[line]; ++row)
        all.push_back({static_cast<qsizetype>(line), row});
    }
    return all;
  }

 private:
  std::vector<int> rows_;
};

void ExpectSame(const TMemoEditRows& rows, const PlainRows& plain, const std::string& step) {
  const std::vector<TMemoEditRows::TRow> all = plain.All();
  for (size_t index = 0; index < all.size(); ++index) {
    const auto i = static_cast<qsizetype>(index);
    ASSERT_EQ(rows.Index(all[index]), i) << step << ", line " << all[index].Line;
    const TMemoEditRows::TRow at = rows.At(i);
    ASSERT_EQ(at.Line, all[index].Line) << step << ", row " << index;
    ASSERT_EQ(at.Row, all[index].Row) << step << ", row " << index;
  }
  // Past the end every row is a line's first.
  const auto end = static_cast<qsizetype>(all.size());
  EXPECT_EQ(rows.At(end).Line, static_cast<qsizetype>(plain.Lines())) << step;
  EXPECT_EQ(rows.At(end).Row, 0) << step;
}

TEST(MemoEditRowsTest, LinesNotLaidOutCountOneRowEach) {
  TMemoEditRows rows;
  EXPECT_EQ(rows.Index({7, 0}), 7);
  EXPECT_EQ(rows.At(1'000'000).Line, 1'000'000);
  EXPECT_FALSE(rows.TakeChanged());
  rows.Learn(3, 1);  // one row: nothing to keep
  EXPECT_FALSE(rows.TakeChanged());
  rows.Learn(3, 4);
  EXPECT_TRUE(rows.TakeChanged());
  EXPECT_FALSE(rows.TakeChanged());
  rows.Learn(3, 4);
  EXPECT_FALSE(rows.TakeChanged());
  EXPECT_EQ(rows.Index({3, 3}), 6);
  EXPECT_EQ(rows.Index({4, 0}), 7);
}

TEST(MemoEditRowsTest, AgreesWithEveryLinesRowsThroughLayoutsAndEdits) {
  std::mt19937 random(7);
  const auto pick = [&](size_t below) {
    return std::uniform_int_distribution<size_t>(0, below - 1)(random);
  };
  TMemoEditRows rows;
  PlainRows plain(40);
  for (int step = 0; step < 400; ++step) {
    const size_t lines = plain.Lines();
    std::string what;
    switch (pick(5)) {
      case 0:
      case 1: {  // a line laid out
        const size_t line = pick(lines);
        const int count = 1 + static_cast<int>(pick(6));
        rows.Learn(static_cast<qsizetype>(line), count);
        plain.Learn(line, count);
        what = "learn " + std::to_string(line) + " as " + std::to_string(count);
        break;
      }
      case 2: {  // a line changed
        const size_t line = pick(lines);
        rows.ForgetLine(static_cast<qsizetype>(line));
        plain.Replace(line, line, 1);
        what = "forget " + std::to_string(line);
        break;
      }
      case 3: {  // lines joined or split by an edit
        const size_t first = pick(lines);
        const size_t last = std::min(lines - 1, first + pick(4));
        const size_t count = 1 + pick(4);
        rows.LinesReplaced(static_cast<qsizetype>(first), static_cast<qsizetype>(last),
                           static_cast<qsizetype>(count));
        plain.Replace(first, last, count);
        what = "replace " + std::to_string(first) + "-" + std::to_string(last) + " by " +
               std::to_string(count);
        break;
      }
      default:
        if (pick(20) == 0) {
          rows.Forget();
          plain = PlainRows(lines);
          what = "forget all";
        } else {
          what = "nothing";
        }
        break;
    }
    ExpectSame(rows, plain, "step " + std::to_string(step) + ": " + what);
    if (testing::Test::HasFatalFailure())
      return;
  }
}

}  // namespace
}  // namespace ern::test
