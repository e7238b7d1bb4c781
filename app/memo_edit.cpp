#include "app/memo_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <limits>

namespace ern {

namespace {

// The room between the frame and the text.
constexpr int kLeft = 2;
constexpr int kTop = 1;

bool IsWordChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_';
}

// Line ends of pasted text as the box keeps them: a line feed alone.
QString WithLineFeeds(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

}  // namespace

TMemoEdit::TMemoEdit(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setSingleStep(1);
  UpdateScrollRange();
}

TMemoEdit::~TMemoEdit() = default;

void TMemoEdit::setPlainText(const QString& text) {
  text_ = WithLineFeeds(text);
  starts_.assign(1, 0);
  for (qsizetype i = 0; i < text_.size(); ++i) {
    if (text_[i] == u'\n')
      starts_.push_back(i + 1);
  }
  caret_ = anchor_ = 0;
  column_x_ = -1;
  undo_.clear();
  redo_.clear();
  top_line_ = 0;
  top_row_ = 0;
  ++revision_;
  UpdateScrollRange();
  SetTop({});
  emit textChanged();
}

void TMemoEdit::AppendText(QStringView text) {
  const qsizetype from = text_.size();
  text_.append(text);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n')
      starts_.push_back(from + i + 1);
  }
  caret_ = anchor_ = text_.size();
  column_x_ = -1;
  ++revision_;
  range_stale_ = true;
  viewport()->update();
  emit textChanged();
}

void TMemoEdit::ShowEnd() {
  UpdateScrollRange();
  SetTop(end_top_);
  viewport()->repaint();
  verticalScrollBar()->repaint();
}

void TMemoEdit::SetCaretPosition(qsizetype position) {
  MoveCaret(std::clamp<qsizetype>(position, 0, text_.size()), false);
}

QString TMemoEdit::SelectedText() const {
  const qsizetype from = std::min(anchor_, caret_);
  return text_.mid(from, std::max(anchor_, caret_) - from);
}

qsizetype TMemoEdit::LineEnd(qsizetype line) const {
  return line + 1 < LineCount() ? LineStart(line + 1) - 1 : text_.size();
}

qsizetype TMemoEdit::LineOf(qsizetype position) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
  return static_cast<qsizetype>(after - starts_.begin()) - 1;
}

int TMemoEdit::RowHeight() const {
  return std::max(1, fontMetrics().height());
}

int TMemoEdit::TextWidth() const {
  return std::max(1, viewport()->width() - 2 * kLeft);
}

int TMemoEdit::RowsInView() const {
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
    text_line.setPosition(QPointF(0, row * height));
  }
  layout->endLayout();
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
  if (row.row + 1 < layout->lineCount() && column >= end && end > text_line.textStart())
    column = end - 1;
  return LineStart(row.line) + column;
}

qsizetype TMemoEdit::PositionAt(QPoint point) const {
  const int height = RowHeight();
  const int offset = point.y() - kTop;
  const int rows = offset >= 0 ? offset / height : -((-offset + height - 1) / height);
  const RowPos row = rows >= 0 ? RowsDown(Top(), rows) : RowsUp(Top(), -rows);
  return PositionInRow(row, point.x() - kLeft);
}

TMemoEdit::RowPos TMemoEdit::RowsUp(RowPos from, int rows) const {
  RowPos at = from;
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
    at.row = RowsOf(at.line) - 1;
  }
  return at;
}

TMemoEdit::RowPos TMemoEdit::RowsDown(RowPos from, int rows) const {
  RowPos at = from;
  while (rows > 0) {
    const int in_line = RowsOf(at.line);
    if (at.row + rows < in_line) {
      at.row += rows;
      return at;
    }
    rows -= in_line - at.row;
    if (at.line + 1 >= LineCount()) {
      at.row = in_line - 1;
      return at;
    }
    ++at.line;
    at.row = 0;
  }
  return at;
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
  setting_scroll_ = true;
  verticalScrollBar()->setValue(
      static_cast<int>(std::min<qsizetype>(top_line_, std::numeric_limits<int>::max())));
  setting_scroll_ = false;
  viewport()->update();
}

void TMemoEdit::UpdateScrollRange() {
  range_stale_ = false;
  end_top_ = EndTop();
  setting_scroll_ = true;
  verticalScrollBar()->setRange(
      0, static_cast<int>(std::min<qsizetype>(end_top_.line, std::numeric_limits<int>::max())));
  verticalScrollBar()->setPageStep(RowsInView());
  setting_scroll_ = false;
  if (end_top_ < Top())
    SetTop(end_top_);
}

void TMemoEdit::scrollContentsBy(int /*dx*/, int /*dy*/) {
  if (!setting_scroll_) {
    // The user moved the scroll bar: its last place shows the end of the text.
    const QScrollBar* bar = verticalScrollBar();
    top_line_ = bar->value();
    top_row_ = bar->value() == bar->maximum() ? end_top_.row : 0;
  }
  viewport()->update();
}

void TMemoEdit::EnsureCaretVisible() {
  const RowPos caret = RowOfPosition(caret_);
  if (caret < Top()) {
    SetTop(caret);
    return;
  }
  const int rows = RowsInView();
  if (RowsFromTop(caret, rows) >= rows)
    SetTop(RowsUp(caret, rows - 1));
}

QRect TMemoEdit::CaretRect() const {
  qreal x = 0;
  const RowPos caret = RowOfPosition(caret_, &x);
  const int rows = RowsInView() + 1;
  const int from_top = RowsFromTop(caret, rows);
  if (from_top < 0 || from_top >= rows)
    return {};
  return QRect(kLeft + static_cast<int>(x), kTop + from_top * RowHeight(), 1, RowHeight());
}

void TMemoEdit::paintEvent(QPaintEvent* event) {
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

  int y = kTop - top_row_ * height;
  for (qsizetype line = top_line_; line < LineCount() && y < viewport()->height(); ++line) {
    const auto layout = LayOut(line);
    const int rows = std::max(1, layout->lineCount());
    if (y + rows * height > clip.top()) {
      const qsizetype start = LineStart(line);
      const qsizetype end = LineEnd(line);
      QList<QTextLayout::FormatRange> selections;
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
}

void TMemoEdit::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const bool at_end = Top() >= end_top_;
  UpdateScrollRange();
  if (at_end)
    SetTop(end_top_);
}

void TMemoEdit::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    UpdateScrollRange();
    viewport()->update();
  }
}

void TMemoEdit::Replace(qsizetype from, qsizetype to, QStringView with, Record record) {
  if (from == to && with.isEmpty())
    return;
  Edit edit{from, text_.mid(from, to - from), with.toString()};
  if (record == Record::Undo) {
    redo_.clear();
    // Letters typed one after the other are undone together.
    Edit* last = undo_.empty() ? nullptr : &undo_.back();
    if (last != nullptr && edit.removed.isEmpty() && last->removed.isEmpty() &&
        edit.inserted.size() == 1 && edit.inserted != u"\n" &&
        last->from + last->inserted.size() == from && !last->inserted.endsWith(u'\n')) {
      last->inserted += edit.inserted;
    } else {
      undo_.push_back(edit);
    }
  } else if (record == Record::Redo) {
    redo_.push_back({from, edit.inserted, edit.removed});
  }
  const qsizetype first_line = LineOf(from);
  const qsizetype last_line = LineOf(to);
  text_.replace(from, to - from, edit.inserted);
  const qsizetype shift = with.size() - (to - from);
  // The line starts inside the replaced span go; those of the new text come; the later ones move.
  const auto first = starts_.begin() + first_line + 1;
  const auto last = starts_.begin() + last_line + 1;
  const auto kept = starts_.erase(first, last);
  std::vector<qsizetype> added;
  for (qsizetype i = 0; i < with.size(); ++i) {
    if (with[i] == u'\n')
      added.push_back(from + i + 1);
  }
  const auto later =
      starts_.insert(kept, added.begin(), added.end()) + static_cast<std::ptrdiff_t>(added.size());
  for (auto it = later; it != starts_.end(); ++it)
    *it += shift;
  caret_ = anchor_ = from + with.size();
  column_x_ = -1;
  ++revision_;
  UpdateScrollRange();
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  emit textChanged();
}

void TMemoEdit::Undo() {
  if (undo_.empty())
    return;
  const Edit edit = undo_.back();
  undo_.pop_back();
  Replace(edit.from, edit.from + edit.inserted.size(), edit.removed, Record::Redo);
}

void TMemoEdit::Redo() {
  if (redo_.empty())
    return;
  const Edit edit = redo_.back();
  redo_.pop_back();
  Replace(edit.from, edit.from + edit.removed.size(), edit.inserted, Record::None);
  // Back on the undo list as it was, not merged with what stands there.
  undo_.push_back(edit);
}

void TMemoEdit::ReplaceSelection(QStringView with) {
  Replace(std::min(anchor_, caret_), std::max(anchor_, caret_), with);
}

void TMemoEdit::MoveCaret(qsizetype position, bool select, bool keep_column) {
  caret_ = position;
  if (!select)
    anchor_ = position;
  if (!keep_column)
    column_x_ = -1;
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
}

qsizetype TMemoEdit::NextPosition(qsizetype position, bool words) const {
  const qsizetype line = LineOf(position);
  const qsizetype start = LineStart(line);
  if (position >= LineEnd(line))
    return std::min(position + 1, text_.size());
  const auto layout = LayOut(line);
  return start +
         layout->nextCursorPosition(static_cast<int>(position - start),
                                    words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
}

qsizetype TMemoEdit::PreviousPosition(qsizetype position, bool words) const {
  const qsizetype line = LineOf(position);
  const qsizetype start = LineStart(line);
  if (position <= start)
    return std::max<qsizetype>(position - 1, 0);
  const auto layout = LayOut(line);
  return start + layout->previousCursorPosition(
                     static_cast<int>(position - start),
                     words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
}

qsizetype TMemoEdit::VerticalMove(int rows) {
  qreal x = 0;
  const RowPos from = RowOfPosition(caret_, &x);
  if (column_x_ < 0)
    column_x_ = x;
  const RowPos to = rows > 0 ? RowsDown(from, rows) : RowsUp(from, -rows);
  return PositionInRow(to, column_x_);
}

qsizetype TMemoEdit::RowStart() const {
  const RowPos row = RowOfPosition(caret_);
  const auto layout = LayOut(row.line);
  return LineStart(row.line) + layout->lineAt(row.row).textStart();
}

qsizetype TMemoEdit::RowEnd() const {
  const RowPos row = RowOfPosition(caret_);
  return PositionInRow(row, std::numeric_limits<qreal>::max() / 4);
}

void TMemoEdit::SelectWordAt(qsizetype position) {
  const qsizetype line = LineOf(position);
  qsizetype from = position;
  qsizetype to = position;
  const qsizetype start = LineStart(line);
  const qsizetype end = LineEnd(line);
  while (from > start && IsWordChar(text_[from - 1]))
    --from;
  while (to < end && IsWordChar(text_[to]))
    ++to;
  if (from == to && to < end)
    ++to;  // no word here: the character itself
  anchor_ = from;
  MoveCaret(to, true);
}

void TMemoEdit::Copy() const {
  if (HasSelection())
    QGuiApplication::clipboard()->setText(SelectedText());
}

void TMemoEdit::Paste() {
  const QString text = WithLineFeeds(QGuiApplication::clipboard()->text());
  if (!text.isEmpty())
    ReplaceSelection(text);
}

void TMemoEdit::keyPressEvent(QKeyEvent* event) {
  // Moves of the caret, and the same with Shift, which select.
  struct Move {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    int kind;
  };
  enum {
    kNextChar,
    kPreviousChar,
    kNextWord,
    kPreviousWord,
    kNextRow,
    kPreviousRow,
    kNextPage,
    kPreviousPage,
    kRowStart,
    kRowEnd,
    kTextStart,
    kTextEnd
  };
  static const Move kMoves[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, kNextChar},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, kPreviousChar},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, kNextWord},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, kPreviousWord},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, kNextRow},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, kPreviousRow},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, kNextPage},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, kPreviousPage},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, kRowStart},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, kRowEnd},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, kTextStart},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, kTextEnd},
  };
  for (const Move& move : kMoves) {
    const bool select = event->matches(move.select);
    if (!select && !event->matches(move.move))
      continue;
    qsizetype to = caret_;
    bool keep_column = false;
    switch (move.kind) {
      case kNextChar:
      case kNextWord:
        to = NextPosition(caret_, move.kind == kNextWord);
        break;
      case kPreviousChar:
      case kPreviousWord:
        to = PreviousPosition(caret_, move.kind == kPreviousWord);
        break;
      case kNextRow:
      case kPreviousRow:
      case kNextPage:
      case kPreviousPage: {
        const int rows = move.kind == kNextRow || move.kind == kPreviousRow ? 1 : RowsInView();
        to = VerticalMove(move.kind == kNextRow || move.kind == kNextPage ? rows : -rows);
        keep_column = true;
        break;
      }
      case kRowStart:
        to = RowStart();
        break;
      case kRowEnd:
        to = RowEnd();
        break;
      case kTextStart:
        to = 0;
        break;
      case kTextEnd:
        to = text_.size();
        break;
    }
    MoveCaret(to, select, keep_column);
    return;
  }

  if (event->matches(QKeySequence::Undo)) {
    Undo();
  } else if (event->matches(QKeySequence::Redo)) {
    Redo();
  } else if (event->matches(QKeySequence::SelectAll)) {
    anchor_ = 0;
    MoveCaret(text_.size(), true);
  } else if (event->matches(QKeySequence::Copy)) {
    Copy();
  } else if (event->matches(QKeySequence::Cut)) {
    Copy();
    DeleteSelection();
  } else if (event->matches(QKeySequence::Paste)) {
    Paste();
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    if (!HasSelection())
      anchor_ = PreviousPosition(caret_, true);
    DeleteSelection();
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    if (!HasSelection())
      anchor_ = NextPosition(caret_, true);
    DeleteSelection();
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    ReplaceSelection(u"\n");
  } else if (event->key() == Qt::Key_Backspace) {
    if (!HasSelection() && caret_ > 0) {
      // One code point back, as a text box deletes: a letter and its accent go one by one.
      anchor_ = caret_ - 1;
      if (anchor_ > 0 && text_[anchor_].isLowSurrogate() && text_[anchor_ - 1].isHighSurrogate())
        --anchor_;
    }
    DeleteSelection();
  } else if (event->matches(QKeySequence::Delete)) {
    if (!HasSelection())
      anchor_ = NextPosition(caret_, false);
    DeleteSelection();
  } else {
    const QString typed = event->text();
    const bool printable =
        !typed.isEmpty() && std::none_of(typed.begin(), typed.end(), [](QChar c) {
          return c.category() == QChar::Other_Control;
        });
    if (!printable) {
      event->ignore();  // Esc and the like go on to the window
      return;
    }
    ReplaceSelection(typed);
  }
}

void TMemoEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  MoveCaret(PositionAt(event->position().toPoint()),
            event->modifiers().testFlag(Qt::ShiftModifier));
}

void TMemoEdit::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons().testFlag(Qt::LeftButton))
    MoveCaret(PositionAt(event->position().toPoint()), true);
}

void TMemoEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && HasSelection() &&
      QGuiApplication::clipboard()->supportsSelection())
    QGuiApplication::clipboard()->setText(SelectedText(), QClipboard::Selection);
}

void TMemoEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    SelectWordAt(PositionAt(event->position().toPoint()));
}

void TMemoEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  const bool selection = HasSelection();
  menu.addAction(tr("&Undo"), this, [this] { Undo(); })->setEnabled(!undo_.empty());
  menu.addSeparator();
  menu.addAction(tr("Cu&t"), this,
                 [this] {
                   Copy();
                   DeleteSelection();
                 })
      ->setEnabled(selection);
  menu.addAction(tr("&Copy"), this, [this] { Copy(); })->setEnabled(selection);
  menu.addAction(tr("&Paste"), this, [this] { Paste(); })
      ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
  menu.addAction(tr("Delete"), this, [this] { DeleteSelection(); })->setEnabled(selection);
  menu.addSeparator();
  menu.addAction(tr("Select All"), this,
                 [this] {
                   anchor_ = 0;
                   MoveCaret(text_.size(), true);
                 })
      ->setEnabled(!text_.isEmpty());
  menu.exec(event->globalPos());
}

void TMemoEdit::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
}

void TMemoEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  caret_on_ = false;
  viewport()->update();
}

void TMemoEdit::RestartBlink() {
  caret_on_ = true;
  const int period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
  if (hasFocus() && period > 0)
    blink_.start(period, this);
  else
    blink_.stop();
}

void TMemoEdit::timerEvent(QTimerEvent* event) {
  if (event->timerId() != blink_.timerId()) {
    QAbstractScrollArea::timerEvent(event);
    return;
  }
  caret_on_ = !caret_on_;
  viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
}

void TMemoEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty())
    ReplaceSelection(event->commitString());
  event->accept();
}

QVariant TMemoEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  const qsizetype line = LineOf(caret_);
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return CaretRect().translated(viewport()->pos());
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return static_cast<int>(caret_ - LineStart(line));
    case Qt::ImAnchorPosition:
      return static_cast<int>(std::clamp(anchor_, LineStart(line), LineEnd(line)) -
                              LineStart(line));
    case Qt::ImSurroundingText:
      return text_.mid(LineStart(line), LineEnd(line) - LineStart(line));
    case Qt::ImCurrentSelection:
      return SelectedText();
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace ern
