/*
 * Lays out lines on demand, maps between text positions, points and rows, paints the visible lines
 * and keeps the scroll bar in step. The view hangs on top_line_ and top_row_: scrolling works out
 * a new top, SetTop holds it at or before end_top_, and SyncScrollBar writes it to the bar, while
 * a drag of the bar goes the other way through scrollContentsBy. LayOut builds a new layout on
 * each call and reports its row count to rows_, which the bar's numbers come from. After a change
 * of size or font, top_row_ is corrected first and UpdateScrollRange then finds end_top_ again.
 */
#include "app/memo_edit.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cstdlib>
#include <limits>

// Memo1 on the screen: only the lines in view are laid out, by rows of the font's height; the
// scroll bar counts rows as far as the layouts have seen them.

namespace ern {

qsizetype TMemoEdit::LineEnd(qsizetype line) const {
  return starts_.End(line, text_.size());
}

qsizetype TMemoEdit::LineOf(qsizetype position) const {
  return starts_.LineOf(position);
}

int TMemoEdit::RowHeight() const {
  // RowsInView and PositionAt divide by this, so it must not be zero.
  return std::max(1, fontMetrics().height());
}

int TMemoEdit::TextWidth() const {
  return std::max(1, viewport()->width() - 2 * kLeft);
}

int TMemoEdit::RowsInView() const {
  // A row cut off at the bottom does not count. The minimum of one keeps RowsInView() - 1, the
  // step up from a last row, from going below zero.
  return std::max(1, (viewport()->height() - kTop) / RowHeight());
}

std::unique_ptr<QTextLayout> TMemoEdit::LayOut(qsizetype line) const {
  const qsizetype start = LineStart(line);
  auto layout =
      std::make_unique<QTextLayout>(text_.mid(start, LineEnd(line) - start), font(), viewport());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  const int height = RowHeight();
  layout->beginLayout();
  for (int row = 0;; ++row) {
    QTextLine text_line = layout->createLine();
    if (!text_line.isValid())
      break;
    text_line.setLineWidth(TextWidth());
    // Rows sit at multiples of RowHeight whatever height Qt gives the line, because painting, hit
    // testing and the caret all count in that unit.
    text_line.setPosition(QPointF(0, row * height));
  }
  layout->endLayout();
  // Row counts learned at another width no longer hold. They must go before Learn, or this line's
  // fresh count would be lost with them. A new font is not noticed here; changeEvent deals with
  // that.
  if (rows_width_ != TextWidth()) {
    rows_.Forget();
    rows_width_ = TextWidth();
  }
  rows_.Learn(line, layout->lineCount());
  return layout;
}

int TMemoEdit::RowsOf(qsizetype line) const {
  return std::max(1, LayOut(line)->lineCount());
}

TMemoEdit::RowPos TMemoEdit::RowOfPosition(qsizetype position, qreal* x) const {
  const qsizetype line = LineOf(position);
  const auto layout = LayOut(line);
  const int column = static_cast<int>(position - LineStart(line));
  const QTextLine row = layout->lineForTextPosition(column);
  if (!row.isValid()) {
    if (x != nullptr)
      *x = 0;
    return {line, 0};
  }
  if (x != nullptr)
    *x = row.cursorToX(column);
  return {line, row.lineNumber()};
}

qsizetype TMemoEdit::PositionInRow(RowPos row, qreal x) const {
  const auto layout = LayOut(row.line);
  const QTextLine text_line = layout->lineAt(row.row);
  if (!text_line.isValid())
    return LineStart(row.line);
  int column = text_line.xToCursor(x);
  // The end of a row that wraps is the start of the next one: stay before its last character.
  const int end = text_line.textStart() + text_line.textLength();
  // If a row holds characters 0 to 9 of a line that wraps on, a click past its right edge gives
  // column 10, which RowOfPosition would place in the next row, so it becomes 9. An empty row is
  // left alone, as one less would fall before its start.
  if (row.row + 1 < layout->lineCount() && column >= end && end > text_line.textStart())
    column = end - 1;
  return LineStart(row.line) + column;
}

qsizetype TMemoEdit::PositionAt(QPoint point) const {
  const int height = RowHeight();
  const int offset = point.y() - kTop;
  // Above the text the division rounds away from zero: at a height of 16, offsets -1 to -16 give
  // one row up and -17 gives two. Plain division would put -1 in the top row.
  const int rows = offset >= 0 ? offset / height : -((-offset + height - 1) / height);
  const RowPos row = rows >= 0 ? RowsDown(Top(), rows) : RowsUp(Top(), -rows);
  return PositionInRow(row, point.x() - kLeft);
}

TMemoEdit::RowPos TMemoEdit::RowsUp(RowPos from, int rows) const {
  return ui::RowsUp(from, rows, [this](qsizetype line) { return RowsOf(line); });
}

TMemoEdit::RowPos TMemoEdit::RowsDown(RowPos from, int rows) const {
  return ui::RowsDown(from, rows, LineCount(), [this](qsizetype line) { return RowsOf(line); });
}

TMemoEdit::RowPos TMemoEdit::EndTop() const {
  const qsizetype last = LineCount() - 1;
  return RowsUp({last, RowsOf(last) - 1}, RowsInView() - 1);
}

int TMemoEdit::RowsFromTop(RowPos target, int limit) const {
  if (target < Top())
    return -1;
  int rows = 0;
  RowPos at = Top();
  while (at.line < target.line) {
    // Counts what is left of the line from at.row on. From row 1 of a line of 4 rows to row 2 of
    // the next line this gives 4 - 1 = 3, then 3 + 2 - 0 = 5. Stopping at the limit spares laying
    // out all the lines up to a far target.
    rows += RowsOf(at.line) - at.row;
    if (rows >= limit)
      return limit;
    at = {at.line + 1, 0};
  }
  return std::min(limit, rows + target.row - at.row);
}

void TMemoEdit::SetTop(RowPos top) {
  top = std::min(top, end_top_);
  top_line_ = top.line;
  top_row_ = top.row;
  SyncScrollBar();
  viewport()->update();
}

void TMemoEdit::UpdateScrollRange() {
  range_stale_ = false;
  end_top_ = EndTop();
  if (end_top_ < Top()) {
    top_line_ = end_top_.line;
    top_row_ = end_top_.row;
    viewport()->update();
  }
  SyncScrollBar();
}

void TMemoEdit::SyncScrollBar() {
  rows_.TakeChanged();
  const auto clamped = [](qsizetype index) {
    return static_cast<int>(std::min<qsizetype>(index, std::numeric_limits<int>::max()));
  };
  // Setting the range or the value can make the scroll area call scrollContentsBy, which would
  // then take the top back from the bar's number. The flag keeps the exact top, which a value
  // clamped to int may not name.
  setting_scroll_ = true;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, clamped(RowIndex(end_top_)));
  bar->setPageStep(RowsInView());
  bar->setValue(clamped(RowIndex(Top())));
  setting_scroll_ = false;
}

TMemoEdit::RowPos TMemoEdit::RowAtIndex(qsizetype index) const {
  const TMemoEditRows::TRow row = rows_.At(index);
  // Once row counts have been forgotten, a number that used to fit can name a line beyond the
  // text; the last page stands in for it.
  if (row.Line >= LineCount())
    return end_top_;
  return std::min(RowPos{row.Line, row.Row}, end_top_);
}

void TMemoEdit::ScrollByAction(int action) {
  const QScrollBar* bar = verticalScrollBar();
  RowPos top = Top();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      top = RowsDown(top, 1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      top = RowsUp(top, 1);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      top = RowsDown(top, RowsInView());
      break;
    case QAbstractSlider::SliderPageStepSub:
      top = RowsUp(top, RowsInView());
      break;
    case QAbstractSlider::SliderToMinimum:
      top = {};
      break;
    case QAbstractSlider::SliderToMaximum:
      top = end_top_;
      break;
    case QAbstractSlider::SliderMove: {
      // The wheel moves the bar by a few rows at most (a page); those are counted from the top
      // row itself, since the rows of the lines below it may not be known yet. A drag, or a jump
      // to a place of the bar, names a row by its number.
      const int rows = bar->sliderPosition() - bar->value();
      // A move left to the bar reaches its value and arrives in scrollContentsBy. Otherwise a
      // position of 13 with a value of 10 means 3 rows down from the top.
      if (bar->isSliderDown() || std::abs(rows) > bar->pageStep())
        return;
      top = rows > 0 ? RowsDown(top, rows) : RowsUp(top, -rows);
      break;
    }
    default:
      return;
  }
  SetTop(top);
}

void TMemoEdit::scrollContentsBy(int /*dx*/, int /*dy*/) {
  if (!setting_scroll_) {
    // The bar was dragged: its value names the row at the top, and its last place shows the end
    // of the text.
    const QScrollBar* bar = verticalScrollBar();
    const RowPos top = bar->value() == bar->maximum() ? end_top_ : RowAtIndex(bar->value());
    top_line_ = top.line;
    top_row_ = top.row;
  }
  viewport()->update();
}

void TMemoEdit::EnsureCaretVisible() {
  ShowPosition(caret_);
}

void TMemoEdit::ShowPosition(qsizetype position) {
  const RowPos row = RowOfPosition(std::clamp<qsizetype>(position, 0, text_.size()));
  if (row < Top()) {
    SetTop(row);
    return;
  }
  const int rows = RowsInView();
  // In a view of 10 rows, a row 10 or more below the top gets a top 9 rows above it and so becomes
  // the last whole row; a row already in view moves nothing.
  if (RowsFromTop(row, rows) >= rows)
    SetTop(RowsUp(row, rows - 1));
}

int TMemoEdit::ShownRow(RowPos row) const {
  // The row below the last whole one shows in part.
  const int rows = RowsInView() + 1;
  const int from_top = RowsFromTop(row, rows);
  return from_top < rows ? from_top : -1;
}

QRect TMemoEdit::CharacterRect(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, text_.size());
  qreal x = 0;
  const RowPos row = RowOfPosition(position, &x);
  const int from_top = ShownRow(row);
  if (from_top < 0)
    return {};
  // As wide as the character; a line feed and the end of the text as a space.
  qreal right = x + fontMetrics().horizontalAdvance(u' ');
  if (position < text_.size() && text_[position] != u'\n') {
    const auto layout = LayOut(row.line);
    const QTextLine text_line = layout->lineAt(row.row);
    if (text_line.isValid()) {
      const int next = NextPosition(position, false) - LineStart(row.line);
      right = text_line.cursorToX(next);
    }
  }
  return QRect(kLeft + static_cast<int>(x), kTop + from_top * RowHeight(),
               std::max(1, static_cast<int>(right - x)), RowHeight());
}

std::pair<qsizetype, qsizetype> TMemoEdit::RowAround(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, text_.size());
  const RowPos row = RowOfPosition(position);
  const qsizetype start = LineStart(row.line);
  const qsizetype line_end = LineEnd(row.line);
  const qsizetype after_line = line_end < text_.size() ? line_end + 1 : line_end;
  const auto layout = LayOut(row.line);
  const QTextLine text_line = layout->lineAt(row.row);
  if (!text_line.isValid())
    return {start, after_line};
  const qsizetype from = start + text_line.textStart();
  // Only the last row of a line takes in the line feed: in "ab\ncd", position 1 gives {0, 3}. A
  // row that wraps on ends where the next one begins.
  if (row.row + 1 < layout->lineCount())
    return {from, from + text_line.textLength()};
  return {from, after_line};
}

QRect TMemoEdit::CaretRect() const {
  qreal x = 0;
  const int from_top = ShownRow(RowOfPosition(caret_, &x));
  if (from_top < 0)
    return {};
  return QRect(kLeft + static_cast<int>(x), kTop + from_top * RowHeight(), 1, RowHeight());
}

void TMemoEdit::paintEvent(QPaintEvent* event) {
  // This may move the top, so it has to come before top_line_ and top_row_ are read.
  if (range_stale_)
    UpdateScrollRange();
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  const QRect clip = event->rect();
  const int height = RowHeight();
  const qsizetype selected_from = std::min(anchor_, caret_);
  const qsizetype selected_to = std::max(anchor_, caret_);
  const qsizetype caret_line = LineOf(caret_);
  QTextCharFormat selected;
  selected.setBackground(palette().brush(QPalette::Highlight));
  selected.setForeground(palette().brush(QPalette::HighlightedText));

  // The first line is drawn from its own first row: with its row 2 at the top, it starts two row
  // heights above the view.
  int y = kTop - top_row_ * height;
  for (qsizetype line = top_line_; line < LineCount() && y < viewport()->height(); ++line) {
    const auto layout = LayOut(line);
    const int rows = std::max(1, layout->lineCount());
    if (y + rows * height > clip.top()) {
      const qsizetype start = LineStart(line);
      const qsizetype end = LineEnd(line);
      QList<QTextLayout::FormatRange> selections;
      // The ends are exclusive: for a line from 10 to 20 and a selection from 5 to 12, the marked
      // part is 10 to 12, offset 0 and length 2 in the layout.
      if (selected_from < end && selected_to > start) {
        const qsizetype from = std::max(selected_from, start);
        const qsizetype to = std::min(selected_to, end);
        selections.append({static_cast<int>(from - start), static_cast<int>(to - from), selected});
      }
      const QPointF at(kLeft, y);
      layout->draw(&painter, at, selections, clip);
      // A selected line feed shows as a space's width at the end of its line.
      if (end < text_.size() && selected_from <= end && selected_to > end && layout->lineCount()) {
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        painter.fillRect(QRectF(kLeft + last.naturalTextWidth(), y + last.y(),
                                fontMetrics().horizontalAdvance(u' '), height),
                         palette().brush(QPalette::Highlight));
      }
      if (caret_on_ && hasFocus() && line == caret_line)
        layout->drawCursor(&painter, at, static_cast<int>(caret_ - start));
    }
    y += rows * height;
  }
  // Lines first laid out here may wrap: the scroll bar takes their rows once the painting is
  // done.
  if (rows_.TakeChanged())
    QMetaObject::invokeMethod(this, &TMemoEdit::SyncScrollBar, Qt::QueuedConnection);
}

void TMemoEdit::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Read before UpdateScrollRange replaces end_top_, so that a view showing the end still shows it
  // when the box gets smaller.
  const bool at_end = Top() >= end_top_;
  // At another width the top line may wrap onto fewer rows.
  top_row_ = std::min(top_row_, RowsOf(top_line_) - 1);
  UpdateScrollRange();
  if (at_end)
    SetTop(end_top_);
}

void TMemoEdit::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    // Must come before RowsOf: LayOut drops old counts only when the width differs, and a new font
    // can leave the width as it was.
    rows_.Forget();
    top_row_ = std::min(top_row_, RowsOf(top_line_) - 1);
    UpdateScrollRange();
    viewport()->update();
  }
}

}  // namespace ern
