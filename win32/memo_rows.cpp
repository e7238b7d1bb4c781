/*
 * Measures a line once and then wraps it by those measurements. MeasureLine records a place before
 * every unit and one after the last, and WrapRows searches these places for row starts without a
 * DC. The two must therefore be given the same line, and its places must not decrease, since the
 * search is binary.
 */
#include "win32/memo_rows.h"

#include <algorithm>

namespace ern::win32 {

namespace {

bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

bool IsLowSurrogate(wchar_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::vector<int> MeasureLine(HDC dc, std::wstring_view line, int tab_width) {
  std::vector<int> x(line.size() + 1, 0);
  std::vector<int> extents;
  std::size_t at = 0;
  int origin = 0;
  while (at < line.size()) {
    if (line[at] == L'\t') {
      // A tab always advances, even from a stop: with stops every 32, origin 40 goes to 64 and
      // origin 64 to 96. Without a positive width it takes no room.
      const int stop = tab_width > 0 ? (origin / tab_width + 1) * tab_width : origin;
      origin = stop;
      x[++at] = origin;
      continue;
    }
    const std::size_t end = std::min(line.find(L'\t', at), line.size());
    const int count = static_cast<int>(end - at);
    extents.resize(static_cast<std::size_t>(count));
    SIZE size{};
    if (GetTextExtentExPointW(dc, line.data() + at, count, 0, nullptr, extents.data(), &size)) {
      for (int i = 0; i < count; ++i)
        x[at + static_cast<std::size_t>(i) + 1] = origin + extents[static_cast<std::size_t>(i)];
    }
    at = end;
    // The extents count from the run's own start, so the next run needs this one's end as its
    // origin.
    origin = x[at];
  }
  return x;
}

std::vector<std::size_t> WrapRows(std::wstring_view line, const std::vector<int>& x, int width) {
  std::vector<std::size_t> starts{0};
  const std::size_t size = line.size();
  std::size_t start = 0;
  while (true) {
    // The furthest end that fits.
    const auto limit = std::upper_bound(x.begin() + static_cast<std::ptrdiff_t>(start) + 1, x.end(),
                                        x[start] + width);
    std::size_t end = static_cast<std::size_t>(limit - x.begin()) - 1;
    if (end >= size)
      return starts;
    end = std::max(end, start + 1);
    std::size_t next = end;
    if (IsBlank(line[end])) {
      // The blanks after the last word that fits stand at the row's end.
      while (next < size && IsBlank(line[next]))
        ++next;
    } else {
      // A word that does not fit moves whole to the next row. With "ab cd" at 10 per unit and
      // width 40, end is 4, inside "cd"; walking back stops at 3, just after the blank.
      std::size_t blank = end;
      while (blank > start && !IsBlank(line[blank - 1]))
        --blank;
      if (blank > start)
        next = blank;
      else if (next > start + 1 && IsLowSurrogate(line[next]))
        --next;  // a pair of surrogates is one character
    }
    if (next >= size)
      return starts;
    starts.push_back(next);
    start = next;
  }
}

}  // namespace ern::win32
