#include <algorithm>
#include <chrono>

#include "win32/memo_control.h"

// Memo1 on the screen: only the lines in view are laid out, in rows of the font's height; the box
// shows whole rows only, as the edit control does; the scroll bar's thumb counts lines.

namespace ern::win32 {

int TMemoControl::TextWidth() const {
  RECT client{};
  GetClientRect(window_, &client);
  return std::max(1, static_cast<int>(client.right) - kLeft - kRight);
}

int TMemoControl::RowsInView() const {
  RECT client{};
  GetClientRect(window_, &client);
  return std::max(1, (static_cast<int>(client.bottom) - kTop) / row_height_);
}

TLineRows TMemoControl::LayOut(std::size_t line) const {
  const std::wstring_view text = text_.LineText(line);
  TLineRows rows;
  rows.X = MeasureLine(measure_.get(), text, tab_width_);
  rows.Starts = WrapRows(text, rows.X, TextWidth());
  return rows;
}

TMemoControl::TRowPos TMemoControl::RowOfPosition(Pos position, int* x) const {
  const std::size_t line = text_.LineOf(position);
  const TLineRows rows = LayOut(line);
  const std::size_t column = position - text_.LineStart(line);
  // A place where a row wraps stands at the start of the next row.
  const auto after = std::upper_bound(rows.Starts.begin(), rows.Starts.end(), column);
  const auto row = static_cast<std::size_t>(after - rows.Starts.begin()) - 1;
  if (x != nullptr)
    *x = rows.X[column] - rows.X[rows.Starts[row]];
  return {line, row};
}

TMemoControl::Pos TMemoControl::PositionInRow(TRowPos row, int x) const {
  const TLineRows rows = LayOut(row.line);
  const std::size_t from = rows.Starts[std::min(row.row, rows.Rows() - 1)];
  std::size_t to = rows.RowEnd(std::min(row.row, rows.Rows() - 1));
  // The end of a row that wraps is the start of the next one: stay before its last character.
  if (row.row + 1 < rows.Rows() && to > from)
    --to;
  // The place nearest to x: past the middle of a character is after it.
  std::size_t best = from;
  while (best < to && (rows.X[best] + rows.X[best + 1]) / 2 - rows.X[from] <= x)
    ++best;
  return text_.LineStart(row.line) + best;
}

TMemoControl::Pos TMemoControl::PositionAt(POINT point) const {
  const int offset = point.y - kTop;
  TRowPos row = top_;
  if (offset >= 0)
    row = RowsDown(top_, static_cast<std::size_t>(offset / row_height_));
  else
    row = RowsUp(top_, static_cast<std::size_t>((-offset + row_height_ - 1) / row_height_));
  return PositionInRow(row, point.x - kLeft);
}

TMemoControl::TRowPos TMemoControl::RowsUp(TRowPos from, std::size_t rows) const {
  return ui::RowsUp(from, rows, [this](std::size_t line) { return RowsOf(line); });
}

TMemoControl::TRowPos TMemoControl::RowsDown(TRowPos from, std::size_t rows) const {
  return ui::RowsDown(from, rows, text_.LineCount(),
                      [this](std::size_t line) { return RowsOf(line); });
}

TMemoControl::TRowPos TMemoControl::EndTop() const {
  const std::size_t last = text_.LineCount() - 1;
  return RowsUp({last, RowsOf(last) - 1}, static_cast<std::size_t>(RowsInView() - 1));
}

int TMemoControl::RowsFromTop(TRowPos target, int limit) const {
  if (target < top_)
    return -1;
  int rows = 0;
  TRowPos at = top_;
  while (at.line < target.line) {
    rows += static_cast<int>(RowsOf(at.line) - at.row);
    if (rows >= limit)
      return limit;
    at = {at.line + 1, 0};
  }
  return std::min(limit, rows + static_cast<int>(target.row) - static_cast<int>(at.row));
}

void TMemoControl::SetTop(TRowPos top) {
  top = std::min(top, end_top_);
  if (top != top_) {
    top_ = top;
    InvalidateRect(window_, nullptr, FALSE);
  }
  UpdateScrollBar();
  PlaceCaret();
}

void TMemoControl::ScrollRows(int rows) {
  SetTop(rows >= 0 ? RowsDown(top_, static_cast<std::size_t>(rows))
                   : RowsUp(top_, static_cast<std::size_t>(-rows)));
}

void TMemoControl::UpdateScrollRange() {
  end_top_ = EndTop();
  SetTop(top_);
}

void TMemoControl::UpdateScrollBar() {
  const int page = RowsInView();
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  // The last place of the thumb shows the end of the text.
  info.nMax = static_cast<int>(std::min<std::size_t>(end_top_.line, INT_MAX - page)) + page - 1;
  info.nPage = static_cast<UINT>(page);
  info.nPos = static_cast<int>(std::min<std::size_t>(top_.line, INT_MAX));
  // Wine takes 7 to 30 ms to draw a scroll bar, ten times the rest of the box: while the log
  // comes, the bar is drawn at most every kScrollBarPace, and otherwise as soon as the message
  // loop runs again.
  const auto now = std::chrono::steady_clock::now();
  const bool draw = !showing_end_ || now - scroll_bar_drawn_ >= kScrollBarPace;
  SetScrollInfo(window_, SB_VERT, &info, draw ? TRUE : FALSE);
  if (draw) {
    scroll_bar_drawn_ = now;
    KillTimer(window_, kScrollBarTimer);
  } else {
    SetTimer(window_, kScrollBarTimer, USER_TIMER_MINIMUM, nullptr);
  }
}

void TMemoControl::Scrolled(int request) {
  const int page = RowsInView();
  switch (request) {
    case SB_LINEUP:
      ScrollRows(-1);
      break;
    case SB_LINEDOWN:
      ScrollRows(1);
      break;
    case SB_PAGEUP:
      ScrollRows(-page);
      break;
    case SB_PAGEDOWN:
      ScrollRows(page);
      break;
    case SB_TOP:
      SetTop({});
      break;
    case SB_BOTTOM:
      SetTop(end_top_);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The 32-bit place: a log has more lines than the message's 16 bits hold.
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(window_, SB_VERT, &info);
      const auto line = static_cast<std::size_t>(std::max(0, info.nTrackPos));
      SetTop(line >= end_top_.line ? end_top_ : TRowPos{line, 0});
      break;
    }
    default:
      break;
  }
}

void TMemoControl::EnsureCaretVisible() {
  const TRowPos caret = RowOfPosition(text_.Caret());
  const int rows = RowsInView();
  if (caret < top_)
    SetTop(caret);
  else if (RowsFromTop(caret, rows) >= rows)
    SetTop(RowsUp(caret, static_cast<std::size_t>(rows - 1)));
  else
    PlaceCaret();
}

void TMemoControl::PlaceCaret() {
  if (GetFocus() != window_)
    return;
  int x = 0;
  const TRowPos caret = RowOfPosition(text_.Caret(), &x);
  const int rows = RowsInView();
  const int from_top = RowsFromTop(caret, rows);
  // Out of view: the caret stands outside the box.
  if (from_top < 0 || from_top >= rows)
    SetCaretPos(-row_height_, -row_height_);
  else
    SetCaretPos(kLeft + x, kTop + from_top * row_height_);
}

void TMemoControl::DrawRow(HDC dc, std::wstring_view line, const TLineRows& rows, std::size_t row,
                           int y, Pos line_start) const {
  const std::size_t from = rows.Starts[row];
  const std::size_t to = rows.RowEnd(row);
  const int origin = kLeft - rows.X[from];
  const bool focused = GetFocus() == window_;
  const Pos selected_from = text_.SelectionStart();
  const Pos selected_to = text_.SelectionEnd();
  const bool enabled = IsWindowEnabled(window_) != FALSE;
  // Draws [a, b) of the line in its colours, a piece between tabs at a time.
  const auto draw = [&](std::size_t a, std::size_t b, bool selected) {
    if (a >= b)
      return;
    if (selected) {
      RECT box{origin + rows.X[a], y, origin + rows.X[b], y + row_height_};
      FillRect(dc, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    for (std::size_t i = a; i < b;) {
      if (line[i] == L'\t') {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < b && line[end] != L'\t')
        ++end;
      ExtTextOutW(dc, origin + rows.X[i], y, 0, nullptr, line.data() + i,
                  static_cast<UINT>(end - i), nullptr);
      i = end;
    }
  };
  std::size_t a = from;
  std::size_t b = to;
  if (focused && selected_from < line_start + to && selected_to > line_start + from) {
    a = std::max(from, selected_from - std::min(selected_from, line_start));
    b = std::min(to, selected_to - line_start);
  } else {
    a = b = to;
  }
  draw(from, a, false);
  draw(a, b, true);
  draw(b, to, false);
}

void TMemoControl::Draw(HDC target, const RECT& area) {
  RECT client{};
  GetClientRect(window_, &client);
  // Drawn off the screen first, so that a box drawn many times a second does not flicker.
  const TOwnedDc memory(CreateCompatibleDC(target));
  const TOwnedBitmap bitmap(
      CreateCompatibleBitmap(target, std::max(1L, client.right), std::max(1L, client.bottom)));
  HDC dc = memory.get();
  const TSelection drawn_into(dc, bitmap.get());
  const bool enabled = IsWindowEnabled(window_) != FALSE;
  FillRect(dc, &client, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  const TSelection in_font(dc, font_);
  SetBkMode(dc, TRANSPARENT);

  const int rows_in_view = RowsInView();
  const int bottom = kTop + rows_in_view * row_height_;
  int y = kTop;
  std::size_t row = top_.row;
  for (std::size_t line = top_.line; line < text_.LineCount() && y < bottom; ++line) {
    const TLineRows rows = LayOut(line);
    const std::wstring_view text = text_.LineText(line);
    for (; row < rows.Rows() && y < bottom; ++row, y += row_height_) {
      if (y + row_height_ > area.top && y < area.bottom)
        DrawRow(dc, text, rows, row, y, text_.LineStart(line));
    }
    row = 0;
  }

  BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dc, area.left,
         area.top, SRCCOPY);
}

void TMemoControl::FontChanged(HFONT font) {
  font_ = font;
  HGDIOBJ use = font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT);
  HGDIOBJ old = SelectObject(measure_.get(), use);
  if (measure_font_ == nullptr)
    measure_font_ = old;
  TEXTMETRICW metrics{};
  GetTextMetricsW(measure_.get(), &metrics);
  row_height_ = std::max(1, static_cast<int>(metrics.tmHeight));
  // Tab stops every eight average characters, as the edit control has them.
  tab_width_ = std::max(1, 8 * static_cast<int>(metrics.tmAveCharWidth));
  if (window_ != nullptr) {
    if (GetFocus() == window_) {
      DestroyCaret();
      CreateCaret(window_, nullptr, 1, row_height_);
      ShowCaret(window_);
    }
    UpdateScrollRange();
  }
}

}  // namespace ern::win32
