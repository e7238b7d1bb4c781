/*
 * Presents the memo to screen readers and similar tools as editable text. Qt reaches the interface
 * through the installed factory; its queries and edits turn Qt's int offsets into memo positions
 * and are passed on to the memo, which holds the text, caret and selection. The interface keeps no
 * copy of them. In the other direction, the notify functions turn changes of the memo into Qt
 * accessibility events, which go to an optional observer and, when accessibility is active, to Qt.
 */
#include "app/memo_accessible.h"

#include <QAccessible>
#include <QLatin1StringView>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "app/memo_edit.h"

namespace ern {

namespace {

// Qt's accessibility calls take int offsets; a larger position stops at the greatest int instead
// of wrapping to a negative one.
int ToOffset(qsizetype position) {
  return static_cast<int>(std::min<qsizetype>(position, std::numeric_limits<int>::max()));
}

// The line that holds the position, with its line feed.
std::pair<qsizetype, qsizetype> LineAround(const QString& text, qsizetype position) {
  // A line feed belongs to the line it ends: in "ab\ncd", position 2 gives {0, 3} and position 3
  // gives {3, 5}. Position 0 is handled apart because lastIndexOf reads a start of -1 as the last
  // character.
  const qsizetype start = position > 0 ? text.lastIndexOf(u'\n', position - 1) + 1 : 0;
  const qsizetype feed = text.indexOf(u'\n', position);
  return {start, feed < 0 ? text.size() : feed + 1};
}

// The character (grapheme), word or sentence segment that holds the position, which lies before
// the end of the text: found within the position's line, since the segments of the whole text
// all end at a line feed.
std::pair<qsizetype, qsizetype> SegmentAt(const QString& text, qsizetype position,
                                          QTextBoundaryFinder::BoundaryType type) {
  const auto [start, end] = LineAround(text, position);
  const QString line = text.mid(start, end - start);
  QTextBoundaryFinder finder(type, line);
  finder.setPosition(static_cast<int>(position - start));
  // Either way the finder now stands at the segment's start, so the next boundary is its end. For
  // words in "ab cd", position 4 steps back to 3 and then on to 5.
  const int from = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
  const int to = finder.toNextBoundary();
  return {start + from, to < 0 ? end : start + to};
}

bool WithinALine(QAccessible::TextBoundaryType boundary) {
  return boundary == QAccessible::CharBoundary || boundary == QAccessible::WordBoundary ||
         boundary == QAccessible::SentenceBoundary;
}

TAccessibleEventObserver& Observer() {
  static TAccessibleEventObserver observer;
  return observer;
}

// Lets the notify functions return before they copy any text into an event nobody would receive.
bool Listening() {
  return QAccessible::isActive() || Observer();
}

// The observer gets the event even while accessibility is inactive.
void Send(QAccessibleEvent& event) {
  if (Observer())
    Observer()(event);
  if (QAccessible::isActive())
    QAccessible::updateAccessibility(&event);
}

// Null tells Qt that this factory does not serve the class, so that it can try another.
QAccessibleInterface* MemoFactory(const QString& key, QObject* object) {
  if (key != QLatin1StringView(TMemoEdit::staticMetaObject.className()))
    return nullptr;
  auto* memo = qobject_cast<TMemoEdit*>(object);
  return memo != nullptr ? new TMemoAccessible(memo) : nullptr;
}

}  // namespace

TMemoAccessible::TMemoAccessible(TMemoEdit* memo)
    : QAccessibleWidget(memo, QAccessible::EditableText) {}

// The cast holds because the constructor accepts nothing but a TMemoEdit.
TMemoEdit* TMemoAccessible::Memo() const {
  return static_cast<TMemoEdit*>(widget());
}

// The caller gets a bare void pointer, so the cast to the exact base must happen here: with
// several bases, each may lie at a different address within the object.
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

// Setting the caret to where it already stands drops the selection without moving the caret.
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

// A reversed range gives an empty string, not swapped ends. In "hello", offsets 1 and -1 resolve
// to 1 and 5 and give "ello"; 4 and 2 give nothing.
QString TMemoAccessible::text(int start, int end) const {
  const qsizetype from = Resolve(start);
  return Memo()->toPlainText().mid(from, std::max<qsizetype>(0, Resolve(end) - from));
}

int TMemoAccessible::characterCount() const {
  return ToOffset(Memo()->toPlainText().size());
}

// Offset -1 stands for the end of the text and -2 for the caret. Other values are clamped, so -5
// becomes 0 and one past the end becomes the length.
qsizetype TMemoAccessible::Resolve(int offset) const {
  const qsizetype length = Memo()->toPlainText().size();
  if (offset == -1)
    return length;
  if (offset == -2)
    return Memo()->CaretPosition();
  return std::clamp<qsizetype>(offset, 0, length);
}

// Serves the boundaries that SegmentAt does not: rows, paragraphs and, for what remains, the whole
// text.
std::pair<qsizetype, qsizetype> TMemoAccessible::ItemAt(
    qsizetype position, QAccessible::TextBoundaryType boundary) const {
  const QString text = Memo()->toPlainText();
  if (boundary == QAccessible::LineBoundary)
    return Memo()->RowAround(position);  // the row as the box shows it
  if (boundary == QAccessible::ParagraphBoundary)
    return LineAround(text, position);
  return {0, text.size()};
}

// Common body of the three offset queries. The query argument is compared to tell before, at and
// after apart; it is never called through.
QString TMemoAccessible::Ask(Query query, int offset, QAccessible::TextBoundaryType boundary,
                             int* start, int* end) const {
  const QString text = Memo()->toPlainText();
  const qsizetype length = text.size();
  // Only the two special offsets are resolved. Others stay unclamped, so that one out of range
  // fails the check below and yields no item.
  const qsizetype at = offset == -1 || offset == -2 ? Resolve(offset) : offset;
  const bool segments = WithinALine(boundary);
  const auto item_at = [&](qsizetype position) {
    if (!segments)
      return ItemAt(position, boundary);
    return SegmentAt(text, position,
                     boundary == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
                     : boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                             : QTextBoundaryFinder::Sentence);
  };
  // The items tile the text. No character, word or sentence stands at the end of the text (as
  // Qt's own text interfaces have it); the last row and line do.
  std::optional<std::pair<qsizetype, qsizetype>> item;
  if (at >= 0 && at <= length) {
    const bool at_end = segments && at == length;
    if (query == &QAccessibleTextInterface::textBeforeOffset) {
      // The item before is the one holding the character just ahead of the current item. For words
      // in "ab cd", offset 3 lies in {3, 5}, so position 2 gives the space, {2, 3}; offset 5, the
      // end, gives {3, 5}.
      const qsizetype from = at_end ? length : item_at(at).first;
      if (from > 0)
        item = item_at(from - 1);
    } else if (query == &QAccessibleTextInterface::textAfterOffset) {
      // The item after starts where the current one ends: offset 0 lies in {0, 2}, so the answer
      // is {2, 3}. An item that reaches the end of the text has none after it.
      const qsizetype to = at < length ? item_at(at).second : length;
      if (to < length)
        item = item_at(to);
    } else if (!at_end) {
      item = item_at(at);
    }
  }
  // No item is reported as -1 for both ends, which tells it from an empty item at a real position.
  if (!item) {
    *start = *end = -1;
    return QString();
  }
  *start = ToOffset(item->first);
  *end = ToOffset(item->second);
  return text.mid(item->first, item->second - item->first);
}

QString TMemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                      int* start, int* end) const {
  return Ask(&QAccessibleTextInterface::textAtOffset, offset, boundary, start, end);
}

QString TMemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                          int* start, int* end) const {
  return Ask(&QAccessibleTextInterface::textBeforeOffset, offset, boundary, start, end);
}

QString TMemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                         int* start, int* end) const {
  return Ask(&QAccessibleTextInterface::textAfterOffset, offset, boundary, start, end);
}

// The memo answers in viewport coordinates, while accessibility works in screen coordinates; only
// the corner needs mapping.
QRect TMemoAccessible::characterRect(int offset) const {
  const QRect rect = Memo()->CharacterRect(Resolve(offset));
  if (rect.isEmpty())
    return QRect();
  return QRect(Memo()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

// A point outside the viewport gives -1 rather than the nearest character.
int TMemoAccessible::offsetAtPoint(const QPoint& point) const {
  const QWidget* viewport = Memo()->viewport();
  const QPoint at = viewport->mapFromGlobal(point);
  if (!viewport->rect().contains(at))
    return -1;
  return ToOffset(Memo()->PositionAt(at));
}

// The start is shown last, so it has the final say on scrolling when the range does not fit the
// view.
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
  // Resolved once and used for both ends: an insertion is the replacement of an empty range.
  const qsizetype at = Resolve(offset);
  Memo()->ReplaceText(at, at, text);
}

void TMemoAccessible::replaceText(int start, int end, const QString& text) {
  Memo()->ReplaceText(Resolve(start), Resolve(end), text);
}

void InstallMemoAccessibility() {
  QAccessible::installFactory(&MemoFactory);
}

// Reports one replacement at a position, choosing the event by which side is empty: insert, remove
// or update. The caret is read during the call, so it must already stand where the change leaves
// it.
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

// The caret event goes first, followed by the selection event if the selection changed too.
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

// Replaces the previous observer; an empty one ends the observing.
void SetAccessibleEventObserver(TAccessibleEventObserver observer) {
  Observer() = std::move(observer);
}

}  // namespace ern
