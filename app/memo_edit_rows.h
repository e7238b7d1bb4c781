// The rows of Memo1 as its scroll bar counts them. Only the lines in view are ever laid out, so
// the rows of a line are known once it has been laid out; until then it counts as one row. The
// lines known to wrap onto more rows are kept apart (few, in a log), so that a row's number and a
// line's first row are found by a binary search among them, and a million lines of one row each
// cost nothing here.
#pragma once

#include <QtGlobal>
#include <vector>

namespace ern {

class TMemoEditRows {
 public:
  // A row: the line and one of the rows that it wraps into.
  struct TRow {
    qsizetype Line = 0;
    int Row = 0;
    friend auto operator<=>(const TRow&, const TRow&) = default;
  };

  // The layout found the line to take that many rows (at least 1).
  void Learn(qsizetype line, int rows);
  // Every line counts as one row again: the width or the font changed, or the text went.
  void Forget();
  // The line changed: it counts as one row until it is laid out again.
  void ForgetLine(qsizetype line);
  // Lines first to last (inclusive) became `count` lines: they count as one row each, and the
  // lines after them move by the difference.
  void LinesReplaced(qsizetype first, qsizetype last, qsizetype count);

  // The number of the row, counted from the first row of the text.
  qsizetype Index(TRow row) const;
  // The row of that number; where the line's rows are not known, its first row. The line may lie
  // beyond the text: the caller keeps it inside.
  TRow At(qsizetype index) const;

  // True once after Learn has changed what is known.
  bool TakeChanged();

 private:
  struct Wrapped {
    qsizetype line;
    int extra_rows;  // its rows less one
  };
  // The extra rows of the wrapped lines before the one at `entry` of wrapped_.
  qsizetype ExtraRowsBefore(size_t entry) const;

  std::vector<Wrapped> wrapped_;  // by line
  // The running sum of extra_rows before each entry; empty when it is to be summed again.
  mutable std::vector<qsizetype> sums_;
  bool changed_ = false;
};

}  // namespace ern
