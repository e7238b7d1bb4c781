#include "app/memo_accessible.h"

#include <QAccessible>
#include <QLatin1StringView>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <utility>

#include "app/memo_edit.h"

namespace ern {

namespace {

int ToOffset(qsizetype position) {
  return static_cast<int>(std::min<qsizetype>(position, std::numeric_limits<int>::max()));
}

// The line that holds the position, with its line feed: the text that a word, a sentence or a
// character never crosses the end of.
std::pair<qsizetype, qsizetype> LineAround(const QString& text, qsizetype position) {
  const qsizetype start = position > 0 ? text.lastIndexOf(u'\n', position - 1) + 1 : 0;
  const qsizetype feed = text.indexOf(u'\n', position);
  return {start, feed < 0 ? text.size() : feed + 1};
}

// The item of the finder's kind that holds the position: found within its line, as a stock
// text box finds it within its whole text (a line feed ends every word, sentence and character).
std::pair<qsizetype, qsizetype> ItemInLine(const QString& text, qsizetype position,
                                           QTextBoundaryFinder::BoundaryType type) {
  const auto [start, end] = LineAround(text, position);
  const QString line = text.mid(start, end - start);
  QTextBoundaryFinder finder(type, line);
  finder.setPosition(position - start);
  const auto at_item_edge = [&finder] {
    return (finder.boundaryReasons() &
            (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)) != 0;
  };
  while (!at_item_edge() && finder.toPreviousBoundary() > 0) {
  }
  if (finder.position() < 0)
    finder.setPosition(0);  // the line's start, where no item starts or ends
  const qsizetype from = start + finder.position();
  while (finder.toNextBoundary() >= 0 && finder.position() < line.size() && !at_item_edge()) {
  }
  const qsizetype to = start + (finder.position() < 0 ? line.size() : finder.position());
  return {from, std::max(from, to)};
}

TAccessibleEventObserver& Observer() {
  static TAccessibleEventObserver observer;
  return observer;
}

bool Listening() {
  return QAccessible::isActive() || Observer();
}

void Send(QAccessibleEvent& event) {
  if (Observer())
    Observer()(event);
  if (QAccessible::isActive())
    QAccessible::updateAccessibility(&event);
}

QAccessibleInterface* MemoFactory(const QString& key, QObject* object) {
  if (key != QLatin1StringView(TMemoEdit::staticMetaObject.className()))
    return nullptr;
  auto* memo = qobject_cast<TMemoEdit*>(object);
  return memo != nullptr ? new TMemoAccessible(memo) : nullptr;
}

}  // namespace

TMemoAccessible::TMemoAccessible(TMemoEdit* memo)
    : QAccessibleWidget(memo, QAccessible::EditableText) {}

TMemoEdit* TMemoAccessible::Memo() const {
  return static_cast<TMemoEdit*>(widget());
}

void* TMemoAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface)
    return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface)
    return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TMemoAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = true;
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

QString TMemoAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Value)
    return Memo()->toPlainText();
  return QAccessibleWidget::text(type);
}

void TMemoAccessible::selection(int index, int* start, int* end) const {
  const bool selected = index == 0 && Memo()->HasSelection();
  *start = selected ? ToOffset(Memo()->SelectionStart()) : 0;
  *end = selected ? ToOffset(Memo()->SelectionEnd()) : 0;
}

int TMemoAccessible::selectionCount() const {
  return Memo()->HasSelection() ? 1 : 0;
}

void TMemoAccessible::addSelection(int start, int end) {
  // One selection only: a new one replaces it.
  setSelection(0, start, end);
}

void TMemoAccessible::removeSelection(int index) {
  if (index == 0)
    Memo()->SetCaretPosition(Memo()->CaretPosition());
}

void TMemoAccessible::setSelection(int index, int start, int end) {
  if (index == 0)
    Memo()->SetSelection(Resolve(start), Resolve(end));
}

int TMemoAccessible::cursorPosition() const {
  return ToOffset(Memo()->CaretPosition());
}

void TMemoAccessible::setCursorPosition(int position) {
  Memo()->SetCaretPosition(Resolve(position));
}

QString TMemoAccessible::text(int start, int end) const {
  const qsizetype from = Resolve(start);
  return Memo()->toPlainText().mid(from, std::max<qsizetype>(0, Resolve(end) - from));
}

int TMemoAccessible::characterCount() const {
  return ToOffset(Memo()->toPlainText().size());
}

qsizetype TMemoAccessible::Resolve(int offset) const {
  const qsizetype length = Memo()->toPlainText().size();
  if (offset == -1)
    return length;
  if (offset == -2)
    return Memo()->CaretPosition();
  return std::clamp<qsizetype>(offset, 0, length);
}

std::pair<qsizetype, qsizetype> TMemoAccessible::ItemAt(
    qsizetype position, QAccessible::TextBoundaryType boundary) const {
  const QString text = Memo()->toPlainText();
  switch (boundary) {
    case QAccessible::CharBoundary:
      return ItemInLine(text, position, QTextBoundaryFinder::Grapheme);
    case QAccessible::WordBoundary:
      return ItemInLine(text, position, QTextBoundaryFinder::Word);
    case QAccessible::SentenceBoundary:
      return ItemInLine(text, position, QTextBoundaryFinder::Sentence);
    case QAccessible::LineBoundary:
      // The row as the box shows it.
      return Memo()->RowAround(position);
    case QAccessible::ParagraphBoundary:
      return LineAround(text, position);
    case QAccessible::NoBoundary:
      break;
  }
  return {0, text.size()};
}

QString TMemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                      int* start, int* end) const {
  const qsizetype length = Memo()->toPlainText().size();
  const qsizetype at = Resolve(offset);
  if ((offset < -2 || offset > length) ||
      (at == length &&
       (boundary == QAccessible::CharBoundary || boundary == QAccessible::WordBoundary ||
        boundary == QAccessible::SentenceBoundary))) {
    // Nothing after the end of the text (the rows and lines hold the end).
    *start = *end = offset < -2 || offset > length ? -1 : ToOffset(length);
    return QString();
  }
  const auto [from, to] = ItemAt(at, boundary);
  *start = ToOffset(from);
  *end = ToOffset(to);
  return Memo()->toPlainText().mid(from, to - from);
}

QString TMemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                          int* start, int* end) const {
  const qsizetype length = Memo()->toPlainText().size();
  if (offset < -2 || offset > length) {
    *start = *end = -1;
    return QString();
  }
  const qsizetype at = Resolve(offset);
  const qsizetype item_start = at == length && length > 0 &&
                                       boundary != QAccessible::LineBoundary &&
                                       boundary != QAccessible::ParagraphBoundary
                                   ? length
                                   : ItemAt(at, boundary).first;
  if (item_start == 0) {
    *start = *end = 0;
    return QString();
  }
  const auto [from, to] = ItemAt(item_start - 1, boundary);
  *start = ToOffset(from);
  *end = ToOffset(to);
  return Memo()->toPlainText().mid(from, to - from);
}

QString TMemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                         int* start, int* end) const {
  const qsizetype length = Memo()->toPlainText().size();
  if (offset < -2 || offset > length) {
    *start = *end = -1;
    return QString();
  }
  const qsizetype at = Resolve(offset);
  const qsizetype item_end = at == length ? length : ItemAt(at, boundary).second;
  if (item_end >= length) {
    *start = *end = ToOffset(length);
    return QString();
  }
  const auto [from, to] = ItemAt(item_end, boundary);
  *start = ToOffset(from);
  *end = ToOffset(to);
  return Memo()->toPlainText().mid(from, to - from);
}

QRect TMemoAccessible::characterRect(int offset) const {
  const QRect rect = Memo()->CharacterRect(Resolve(offset));
  if (rect.isEmpty())
    return QRect();
  return QRect(Memo()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int TMemoAccessible::offsetAtPoint(const QPoint& point) const {
  const QWidget* viewport = Memo()->viewport();
  const QPoint at = viewport->mapFromGlobal(point);
  if (!viewport->rect().contains(at))
    return -1;
  return ToOffset(Memo()->PositionAt(at));
}

void TMemoAccessible::scrollToSubstring(int start, int end) {
  Memo()->ShowPosition(Resolve(end));
  Memo()->ShowPosition(Resolve(start));
}

QString TMemoAccessible::attributes(int offset, int* start, int* end) const {
  // Plain text: one run without attributes.
  const bool inside = offset >= -2 && offset <= characterCount();
  *start = inside ? 0 : -1;
  *end = inside ? characterCount() : -1;
  return QString();
}

void TMemoAccessible::deleteText(int start, int end) {
  Memo()->ReplaceText(Resolve(start), Resolve(end), QStringView());
}

void TMemoAccessible::insertText(int offset, const QString& text) {
  const qsizetype at = Resolve(offset);
  Memo()->ReplaceText(at, at, text);
}

void TMemoAccessible::replaceText(int start, int end, const QString& text) {
  Memo()->ReplaceText(Resolve(start), Resolve(end), text);
}

void InstallMemoAccessibility() {
  QAccessible::installFactory(&MemoFactory);
}

void NotifyMemoTextChanged(TMemoEdit& memo, qsizetype from, QStringView removed,
                           QStringView inserted) {
  if (!Listening() || (removed.isEmpty() && inserted.isEmpty()))
    return;
  const int at = ToOffset(from);
  const int caret = ToOffset(memo.CaretPosition());
  if (removed.isEmpty()) {
    QAccessibleTextInsertEvent event(&memo, at, inserted.toString());
    event.setCursorPosition(caret);
    Send(event);
  } else if (inserted.isEmpty()) {
    QAccessibleTextRemoveEvent event(&memo, at, removed.toString());
    event.setCursorPosition(caret);
    Send(event);
  } else {
    QAccessibleTextUpdateEvent event(&memo, at, removed.toString(), inserted.toString());
    event.setCursorPosition(caret);
    Send(event);
  }
}

void NotifyMemoCaretMoved(TMemoEdit& memo, bool selection_changed) {
  if (!Listening())
    return;
  QAccessibleTextCursorEvent cursor(&memo, ToOffset(memo.CaretPosition()));
  Send(cursor);
  if (selection_changed) {
    QAccessibleTextSelectionEvent selection(&memo, ToOffset(memo.SelectionStart()),
                                            ToOffset(memo.SelectionEnd()));
    selection.setCursorPosition(ToOffset(memo.CaretPosition()));
    Send(selection);
  }
}

void SetAccessibleEventObserver(TAccessibleEventObserver observer) {
  Observer() = std::move(observer);
}

}  // namespace ern
