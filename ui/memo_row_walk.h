// The rows that Memo1's lines wrap into, walked as both faces scroll: rows_of(line) lays out only
// the lines passed, so that no line far out of view is laid out.
#pragma once

#include <compare>

namespace ern::ui {

// A row of the text: a line and one of the rows that it wraps into.
template <class Line, class Row>
struct TRowPos {
  Line line = 0;
  Row row = 0;
  friend auto operator<=>(const TRowPos&, const TRowPos&) = default;
};

// The row `rows` rows above `from`, or the first row of the text.
template <class Line, class Row, class RowsOf>
TRowPos<Line, Row> RowsUp(TRowPos<Line, Row> from, Row rows, RowsOf rows_of) {
  TRowPos<Line, Row> at = from;
  while (rows > 0) {
    if (at.row >= rows) {
      at.row -= rows;
      return at;
    }
    rows -= at.row + 1;
    if (at.line == 0) {
      at.row = 0;
      return at;
    }
    --at.line;
    at.row = rows_of(at.line) - 1;
  }
  return at;
}

// The row `rows` rows below `from`, or the last row of the text's line_count lines.
template <class Line, class Row, class RowsOf>
TRowPos<Line, Row> RowsDown(TRowPos<Line, Row> from, Row rows, Line line_count, RowsOf rows_of) {
  TRowPos<Line, Row> at = from;
  while (rows > 0) {
    const Row in_line = rows_of(at.line);
    if (at.row + rows < in_line) {
      at.row += rows;
      return at;
    }
    rows -= in_line - at.row;
    if (at.line + 1 >= line_count) {
      at.row = in_line - 1;
      return at;
    }
    ++at.line;
    at.row = 0;
  }
  return at;
}

}  // namespace ern::ui
