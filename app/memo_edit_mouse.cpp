#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>

#include "app/memo_context_menu.h"
#include "app/memo_edit.h"

// Memo1 and the mouse, as in a stock text box: a click puts the caret, a double click selects a
// word and a third click the line; a drag selects by what the press selected and scrolls while it
// goes on beyond the top or the bottom; a middle click pastes the X11 selection; the right button
// opens the context menu.

namespace ern {

namespace {

bool IsWordChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_';
}

// How often a drag beyond the top or the bottom scrolls on, as a stock text box does.
constexpr int kDragScrollInterval = 100;  // ms

}  // namespace

std::pair<qsizetype, qsizetype> TMemoEdit::WordAround(qsizetype position) const {
  const qsizetype line = LineOf(position);
  const qsizetype start = LineStart(line);
  const qsizetype end = LineEnd(line);
  qsizetype from = position;
  qsizetype to = position;
  while (from > start && IsWordChar(text_[from - 1]))
    --from;
  while (to < end && IsWordChar(text_[to]))
    ++to;
  if (from == to && to < end)
    ++to;  // no word here: the character itself
  return {from, to};
}

std::pair<qsizetype, qsizetype> TMemoEdit::LineAround(qsizetype position) const {
  const qsizetype line = LineOf(position);
  const qsizetype end = LineEnd(line);
  return {LineStart(line), end < text_.size() ? end + 1 : end};
}

std::pair<qsizetype, qsizetype> TMemoEdit::UnitAround(qsizetype position, Unit unit) const {
  switch (unit) {
    case Unit::Word:
      return WordAround(position);
    case Unit::Line:
      return LineAround(position);
    case Unit::Character:
      break;
  }
  return {position, position};
}

void TMemoEdit::SelectTo(QPoint point) {
  drag_at_ = point;
  const auto [from, to] = UnitAround(PositionAt(point), select_by_);
  // From the unit where the mouse went down to the one under it, both whole.
  if (from < pressed_unit_.first) {
    anchor_ = pressed_unit_.second;
    MoveCaret(from, true);
  } else {
    anchor_ = pressed_unit_.first;
    MoveCaret(std::max(to, pressed_unit_.second), true);
  }
  const bool beyond = point.y() < 0 || point.y() >= viewport()->height();
  if (!beyond)
    drag_scroll_.stop();
  else if (!drag_scroll_.isActive())
    drag_scroll_.start(kDragScrollInterval, this);
}

void TMemoEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;  // the middle button pastes when it is let go, the right one opens the menu
  const QPoint at = event->position().toPoint();
  const QStyleHints* hints = QGuiApplication::styleHints();
  const bool third_click = double_click_.isValid() &&
                           double_click_.elapsed() < hints->mouseDoubleClickInterval() &&
                           (at - double_click_at_).manhattanLength() < hints->startDragDistance();
  double_click_.invalidate();
  selecting_ = true;
  const qsizetype position = PositionAt(at);
  if (third_click) {
    select_by_ = Unit::Line;
    pressed_unit_ = LineAround(position);
    anchor_ = pressed_unit_.first;
    MoveCaret(pressed_unit_.second, true);
    ShareSelection();
    return;
  }
  select_by_ = Unit::Character;
  const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
  pressed_unit_ = extend ? std::pair(anchor_, anchor_) : std::pair(position, position);
  MoveCaret(position, extend);
}

void TMemoEdit::mouseMoveEvent(QMouseEvent* event) {
  if (selecting_ && event->buttons().testFlag(Qt::LeftButton))
    SelectTo(event->position().toPoint());
}

void TMemoEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && selecting_) {
    selecting_ = false;
    drag_scroll_.stop();
    ShareSelection();
  } else if (event->button() == Qt::MiddleButton) {
    // The X11 selection goes in where the middle button was let go, whatever is selected here.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
      return;
    const QString text = WithLineFeeds(clipboard->text(QClipboard::Selection));
    SetCaretPosition(PositionAt(event->position().toPoint()));
    if (!text.isEmpty())
      ReplaceSelection(text);
  }
}

void TMemoEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  const QPoint at = event->position().toPoint();
  double_click_.start();
  double_click_at_ = at;
  selecting_ = true;
  select_by_ = Unit::Word;
  pressed_unit_ = WordAround(PositionAt(at));
  anchor_ = pressed_unit_.first;
  MoveCaret(pressed_unit_.second, true);
  ShareSelection();
}

void TMemoEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = MakeMemoContextMenu(*this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPoint at = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // The menu key opens it at the caret, or amid the box where the caret is out of view.
    const QRect caret = CaretRect();
    at =
        viewport()->mapToGlobal(caret.isEmpty() ? viewport()->rect().center() : caret.bottomLeft());
  }
  menu->popup(at);
}

}  // namespace ern
