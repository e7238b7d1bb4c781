// Memo1 for assistive tools: an editable text whose text, caret and selection a screen reader
// reads through the accessibility bridge of the platform (AT-SPI on Linux), by character, word,
// sentence, row and line, and edits; and the events that tell it of each change.
#pragma once

#include <QAccessibleWidget>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <functional>

class QAccessibleEvent;

namespace ern {

class TMemoEdit;

class TMemoAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
 public:
  explicit TMemoAccessible(TMemoEdit* memo);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text type) const override;

  // QAccessibleTextInterface. Offsets count UTF-16 code units, as the text box does; -1 stands
  // for the end of the text and -2 for the caret.
  void selection(int index, int* start, int* end) const override;
  int selectionCount() const override;
  void addSelection(int start, int end) override;
  void removeSelection(int index) override;
  void setSelection(int index, int start, int end) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int start, int end) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                           int* end) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                          int* end) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                       int* end) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int start, int end) override;
  QString attributes(int offset, int* start, int* end) const override;

  // QAccessibleEditableTextInterface: changes as the user's, each on the undo list.
  void deleteText(int start, int end) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int start, int end, const QString& text) override;

 private:
  TMemoEdit* Memo() const;
  // The offset as the box knows it (-1 and -2 resolved), kept inside the text.
  qsizetype Resolve(int offset) const;
  // The row, the line or the whole text that holds the position.
  std::pair<qsizetype, qsizetype> ItemAt(qsizetype position,
                                         QAccessible::TextBoundaryType boundary) const;
  using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*,
                                                      int*) const;
  // The item at, before or after the offset (query names which).
  QString Ask(Query query, int offset, QAccessible::TextBoundaryType boundary, int* start,
              int* end) const;
};

// Installs the factory that gives each TMemoEdit its TMemoAccessible (once; more calls do
// nothing).
void InstallMemoAccessibility();

// The events of Memo1's changes: each goes to the platform's bridge while assistive tools listen
// (nothing is made otherwise), and to the observer while one is set.
void NotifyMemoTextChanged(TMemoEdit& memo, qsizetype from, QStringView removed,
                           QStringView inserted);
void NotifyMemoCaretMoved(TMemoEdit& memo, bool selection_changed);

// Tests see the events through here, since an offscreen display has no bridge.
using TAccessibleEventObserver = std::function<void(QAccessibleEvent& event)>;
void SetAccessibleEventObserver(TAccessibleEventObserver observer);

}  // namespace ern
