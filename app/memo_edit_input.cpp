/*
 * Turns keys, clipboard commands and input method text into moves of the caret, which go through
 * MoveCaret, and changes of the text, which go through ReplaceSelection or the undo list. A
 * deleting key pressed without a selection first moves anchor_ away from the caret, so that the
 * characters to delete become the selection. Steps by character or word lay out only the line they
 * start in and cross line breaks by arithmetic. Focus starts and stops the blinking, whose timer
 * shares timerEvent with the mouse's drag timer.
 */
#include "app/memo_edit.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>

// Memo1 and the keyboard: the caret and the selection by keys, the clipboard, input methods and
// the blinking caret. (memo_edit_mouse.cpp takes the mouse and the context menu.)

namespace ern {

// The layout counts from the start of its line, so the line's start is taken off and added back.
// At the end of a line the step goes over the line feed, by words too, and at the end of the text
// it stays there.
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
  // At the start of a line the step goes back over the line feed before it; at 0 it stays at 0.
  if (position <= start)
    return std::max<qsizetype>(position - 1, 0);
  const auto layout = LayOut(line);
  return start + layout->previousCursorPosition(
                     static_cast<int>(position - start),
                     words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
}

// Keeps the x of the first vertical move in column_x_, so that a caret going down through a short
// row returns to its old column in the next long one. This needs the caller to pass keep_column to
// MoveCaret, which otherwise resets column_x_ to -1.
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
  const auto layout = LayOut(row.line);
  const QTextLine text_line = layout->lineAt(row.row);
  const qsizetype start = LineStart(row.line);
  if (!text_line.isValid())
    return start;
  // With "ab cd" at position 0 and a first row of "ab " (length 3), end is 3 and text_[2] is a
  // space, so the result is 2. Position 3 already belongs to the next row.
  const qsizetype end = start + text_line.textStart() + text_line.textLength();
  // A row that wraps at a space ends before the space, as in a stock text box; one that wraps
  // inside a word ends after its last letter, where the next row starts.
  if (row.row + 1 < layout->lineCount() && text_line.textLength() > 0 && text_[end - 1].isSpace())
    return end - 1;
  return end;
}

void TMemoEdit::Copy() const {
  if (HasSelection())
    QGuiApplication::clipboard()->setText(SelectedText());
}

// Copies first, since the deletion drops the selection. Without a selection both steps do nothing,
// and the clipboard keeps its text.
void TMemoEdit::Cut() {
  Copy();
  DeleteSelection();
}

void TMemoEdit::Paste() {
  const QString text = WithLineFeeds(QGuiApplication::clipboard()->text());
  // An empty replacement would delete the selection, so a clipboard without text changes nothing.
  if (!text.isEmpty())
    ReplaceSelection(text);
}

void TMemoEdit::SelectAll() {
  SetSelection(0, text_.size());
  ShareSelection();
}

// An empty selection leaves the X11 selection as it was, so text shared earlier can still be
// pasted.
void TMemoEdit::ShareSelection() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (HasSelection() && clipboard->supportsSelection())
    clipboard->setText(SelectedText(), QClipboard::Selection);
}

// Tries the moves first, then the editing shortcuts, then plain typing; the first match wins.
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
    // Without select the anchor follows the caret, which drops the selection. ShareSelection reads
    // both ends, so it must come after.
    MoveCaret(to, select, keep_column);
    if (select)
      ShareSelection();
    return;
  }

  if (event->matches(QKeySequence::Undo)) {
    Undo();
  } else if (event->matches(QKeySequence::Redo)) {
    Redo();
  } else if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else if (event->matches(QKeySequence::Copy)) {
    Copy();
  } else if (event->matches(QKeySequence::Cut)) {
    Cut();
  } else if (event->matches(QKeySequence::Paste)) {
    Paste();
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    // Tested before the plain Backspace below, which compares only the key and would also take
    // Backspace with Ctrl. At the start of the text the anchor stays at the caret, and the empty
    // deletion does nothing.
    if (!HasSelection())
      anchor_ = PreviousPosition(caret_, true);
    DeleteSelection();
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    if (!HasSelection())
      anchor_ = NextPosition(caret_, true);
    DeleteSelection();
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Return has a branch of its own because its text is a carriage return, a control character
    // that the typing branch turns away.
    ReplaceSelection(u"\n");
  } else if (event->key() == Qt::Key_Backspace) {
    if (!HasSelection() && caret_ > 0) {
      // One code point back, as a text box deletes: a letter and its accent go one by one.
      anchor_ = caret_ - 1;
      // A surrogate pair goes as a whole: with the pair at 4 and 5 and the caret at 6, the anchor
      // moves to 5, then to 4.
      if (anchor_ > 0 && text_[anchor_].isLowSurrogate() && text_[anchor_ - 1].isHighSurrogate())
        --anchor_;
    }
    DeleteSelection();
  } else if (event->matches(QKeySequence::Delete)) {
    // Unlike Backspace, this takes all that the caret would step over, a letter together with its
    // accent, or the line feed at the end of a line.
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

// Shows the caret at once after each move or edit, so that it isn't hidden while the user works.
// The flash time covers on and off together, so 1000 ms gives a tick every 500; a time of 0 leaves
// the caret steady.
void TMemoEdit::RestartBlink() {
  caret_on_ = true;
  const int period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
  if (hasFocus() && period > 0)
    blink_.start(period, this);
  else
    blink_.stop();
}

void TMemoEdit::timerEvent(QTimerEvent* event) {
  if (event->timerId() == drag_scroll_.timerId()) {
    // A drag that stands beyond the top or the bottom goes on selecting, which scrolls.
    SelectTo(drag_at_);
  } else if (event->timerId() == blink_.timerId()) {
    caret_on_ = !caret_on_;
    // Redraws just the caret's strip, a pixel wider on each side, instead of the whole view.
    viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

// Committed text goes in as typed text does, over the selection and onto the undo list.
void TMemoEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty())
    ReplaceSelection(event->commitString());
  event->accept();
}

// The input method sees only the caret's line, so positions count from its start, and an anchor in
// another line is moved to the nearer end of this one. For a line from 10 to 20, a caret at 14 and
// an anchor at 3 are reported as 4 and 0.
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
