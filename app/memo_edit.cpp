#include "app/memo_edit.h"

#include <QScrollBar>
#include <algorithm>

#include "app/memo_accessible.h"

// The text of Memo1 and every change to it: the line index, appending, the user's edits and their
// undoing. (memo_edit_view.cpp lays out, scrolls and draws, memo_edit_input.cpp takes the keys,
// memo_edit_mouse.cpp the mouse.)

namespace ern {

QString TMemoEdit::WithLineFeeds(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

TMemoEdit::TMemoEdit(QWidget* parent) : QAbstractScrollArea(parent) {
  InstallMemoAccessibility();
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setSingleStep(1);
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &TMemoEdit::ScrollByAction);
  UpdateScrollRange();
}

TMemoEdit::~TMemoEdit() = default;

void TMemoEdit::setPlainText(const QString& text) {
  const QString old = text_;
  text_ = WithLineFeeds(text);
  starts_.Reset(text_);
  rows_.Forget();
  caret_ = anchor_ = 0;
  column_x_ = -1;
  undo_.Clear();
  top_line_ = 0;
  top_row_ = 0;
  ++revision_;
  UpdateScrollRange();
  SetTop({});
  NotifyMemoTextChanged(*this, 0, old, text_);
  NotifyCaret();
  emit textChanged();
}

void TMemoEdit::AppendText(QStringView text) {
  const qsizetype from = text_.size();
  // The last line may grow.
  rows_.ForgetLine(LineCount() - 1);
  text_.append(text);
  starts_.Append(from, text);
  caret_ = anchor_ = text_.size();
  column_x_ = -1;
  ++revision_;
  range_stale_ = true;
  viewport()->update();
  NotifyMemoTextChanged(*this, from, QStringView(), text);
  NotifyCaret();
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
  return text_.mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

void TMemoEdit::SetSelection(qsizetype anchor, qsizetype caret) {
  anchor_ = std::clamp<qsizetype>(anchor, 0, text_.size());
  MoveCaret(std::clamp<qsizetype>(caret, 0, text_.size()), true);
}

void TMemoEdit::ReplaceText(qsizetype from, qsizetype to, QStringView with) {
  from = std::clamp<qsizetype>(from, 0, text_.size());
  to = std::clamp<qsizetype>(to, 0, text_.size());
  Replace(std::min(from, to), std::max(from, to), WithLineFeeds(with.toString()));
}

void TMemoEdit::Replace(qsizetype from, qsizetype to, QStringView with, Record record) {
  if (from == to && with.isEmpty())
    return;
  const Edit edit{from, text_.mid(from, to - from), with.toString()};
  if (record == Record::Undo) {
    // After an undo or a redo the next keystroke starts a step of its own (ReplaceAgain).
    undo_.Add(edit, [this](Edit& last, const Edit& next) {
      return keystrokes_open_ && MergeKeystroke(last, next);
    });
    keystrokes_open_ = true;
  }
  text_.replace(from, to - from, edit.inserted);
  const auto replaced = starts_.Replace(from, to, with);
  rows_.LinesReplaced(replaced.first_line, replaced.last_line, replaced.lines);
  caret_ = anchor_ = from + with.size();
  column_x_ = -1;
  ++revision_;
  UpdateScrollRange();
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  NotifyMemoTextChanged(*this, from, edit.removed, edit.inserted);
  NotifyCaret();
  emit textChanged();
}

bool TMemoEdit::MergeKeystroke(Edit& last, const Edit& edit) {
  // One character, or one surrogate pair, and no line break.
  const auto one_character = [](const QString& text) {
    return (text.size() == 1 && text != u"\n") || (text.size() == 2 && text[0].isHighSurrogate());
  };
  if (edit.removed.isEmpty() && one_character(edit.inserted)) {
    // Typed on after the letters before, also after those that replaced a selection.
    if (last.inserted.isEmpty() || last.inserted.endsWith(u'\n') ||
        last.from + last.inserted.size() != edit.from)
      return false;
    last.inserted += edit.inserted;
    return true;
  }
  if (edit.inserted.isEmpty() && one_character(edit.removed) && last.inserted.isEmpty() &&
      !last.removed.contains(u'\n')) {
    if (edit.from + edit.removed.size() == last.from) {  // Backspace after Backspace
      last.from = edit.from;
      last.removed.prepend(edit.removed);
      return true;
    }
    if (edit.from == last.from) {  // Delete after Delete
      last.removed += edit.removed;
      return true;
    }
  }
  return false;
}

void TMemoEdit::Undo() {
  if (const auto edit = undo_.Undo())
    ReplaceAgain(edit->from, edit->inserted, edit->removed);
}

void TMemoEdit::Redo() {
  if (const auto edit = undo_.Redo())
    ReplaceAgain(edit->from, edit->removed, edit->inserted);
}

void TMemoEdit::ReplaceAgain(qsizetype from, const QString& now, const QString& then) {
  Replace(from, from + now.size(), then, Record::None);
  // The next keystroke starts a step of its own.
  keystrokes_open_ = false;
}

void TMemoEdit::ReplaceSelection(QStringView with) {
  Replace(SelectionStart(), SelectionEnd(), with);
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
  NotifyCaret();
}

void TMemoEdit::NotifyCaret() {
  // An empty selection that moves with the caret is no change of the selection.
  const std::pair selection(SelectionStart(), SelectionEnd());
  const bool was_empty = notified_selection_.first == notified_selection_.second;
  NotifyMemoCaretMoved(*this, selection != notified_selection_ && (HasSelection() || !was_empty));
  notified_selection_ = selection;
}

}  // namespace ern
