// How a line of Memo1 stands on the screen: the x of every place between its characters, and the
// rows it wraps into at the width of the box.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace ern::win32 {

struct TLineRows {
  // X[i]: where the place before unit i of the line stands, from 0; X[size] is the line's width.
  std::vector<int> X;
  // Where each row begins in the line: Starts[0] is 0, and an empty line has one row.
  std::vector<std::size_t> Starts;

  std::size_t Rows() const { return Starts.size(); }
  std::size_t RowEnd(std::size_t row) const {
    return row + 1 < Starts.size() ? Starts[row + 1] : X.size() - 1;
  }
};

// The places of a line in the font selected into dc; a tab goes on to the next multiple of
// tab_width.
std::vector<int> MeasureLine(HDC dc, std::wstring_view line, int tab_width);

// The row starts of a line whose places are x, at the width given: a row ends after the last
// blank that fits (blanks at its end may stand beyond the width), or, where a word alone is wider,
// after the last character that fits; every row holds at least one character.
std::vector<std::size_t> WrapRows(std::wstring_view line, const std::vector<int>& x, int width);

}  // namespace ern::win32
