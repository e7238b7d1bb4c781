// The text box Memo1: plain text that the user may edit and the run log appends to. The text is
// kept as one string with the start of every line beside it, and only the lines in view are laid
// out and drawn, so a log of a million lines costs little more than its text, and appending to it
// costs the same at the millionth line as at the first.
//
// Long lines wrap at the width of the box (at a word, or anywhere in a word that does not fit);
// there is a vertical scroll bar and no horizontal one. The wheel and the scroll bar's arrows move
// the text by rows, as in a stock text box; the scroll bar counts the rows of the lines laid out so
// far and one row for each other line (TMemoEditRows), so that no line out of view is ever laid
// out.
//
// As a text box it has the keys, the mouse and the context menu of a stock one (undo and redo,
// word moves, double and triple clicks, dragging past the edge, the X11 selection and middle-click
// paste), and an accessibility interface through which a screen reader reads and edits it
// (memo_accessible.h).
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "app/memo_edit_rows.h"
#include "ui/memo_line_starts.h"
#include "ui/memo_row_walk.h"
#include "ui/memo_undo.h"

class QTextLayout;

namespace ern {

class TMemoEdit : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TMemoEdit(QWidget* parent = nullptr);
  ~TMemoEdit() override;

  // The whole text; a line feed ends each line but the last.
  QString toPlainText() const { return text_; }
  void setPlainText(const QString& text);
  // The lines: one more than the line feeds.
  qsizetype LineCount() const { return starts_.Count(); }
  // True when the text is empty or ends with a line feed.
  bool EndsWithEmptyLine() const { return text_.isEmpty() || text_.back() == u'\n'; }
  // Goes up with every change of the text, the user's and AppendText's alike.
  quint64 Revision() const { return revision_; }

  // Adds the text at the very end and puts the caret there. Draws nothing: ShowEnd does.
  void AppendText(QStringView text);
  // Brings the end of the text into view and draws the box at once, without waiting for the
  // message loop.
  void ShowEnd();

  qsizetype CaretPosition() const { return caret_; }
  // Puts the caret at the position and drops the selection.
  void SetCaretPosition(qsizetype position);
  QString SelectedText() const;
  // The caret in viewport coordinates; empty where the caret's row is out of view.
  QRect CaretRect() const;
  // The whole rows that the box shows.
  int RowsInView() const;
  // The position nearest to a point of the viewport.
  qsizetype PositionAt(QPoint point) const;
  // The box of the character at the position, in viewport coordinates; empty out of view.
  QRect CharacterRect(qsizetype position) const;
  // The row that holds the position: from its first character to the first of the next row (after
  // the line feed where the row ends its line).
  std::pair<qsizetype, qsizetype> RowAround(qsizetype position) const;
  // Scrolls the position's row into view; the caret stays where it is.
  void ShowPosition(qsizetype position);

  // The user's editing, as the keys, the context menu and a screen reader reach it. Each change
  // goes on the undo list.
  bool CanUndo() const { return undo_.CanUndo(); }
  bool CanRedo() const { return undo_.CanRedo(); }
  void Undo();
  void Redo();
  void Cut();
  void Copy() const;
  void Paste();
  void DeleteSelection() { ReplaceSelection(QStringView()); }
  void SelectAll();
  // Replaces the text from `from` to `to` (line ends as the box keeps them); the caret goes after
  // the new text.
  void ReplaceText(qsizetype from, qsizetype to, QStringView with);

  bool HasSelection() const { return anchor_ != caret_; }
  qsizetype SelectionStart() const { return std::min(anchor_, caret_); }
  qsizetype SelectionEnd() const { return std::max(anchor_, caret_); }
  // Selects from anchor to caret, both kept inside the text; the caret stands at `caret`.
  void SetSelection(qsizetype anchor, qsizetype caret);

 signals:
  void textChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  // A row of the text: a line and one of the rows that it wraps into.
  using RowPos = ui::TRowPos<qsizetype, int>;

  // The room between the frame and the text.
  static constexpr int kLeft = 2;
  static constexpr int kTop = 1;

  // Line ends as the box keeps them: a line feed alone, for CR LF and a lone CR too.
  static QString WithLineFeeds(QString text);

  qsizetype LineStart(qsizetype line) const { return starts_.Start(line); }
  // The position of the line's line feed, or the end of the text for the last line.
  qsizetype LineEnd(qsizetype line) const;
  qsizetype LineOf(qsizetype position) const;
  int RowHeight() const;
  int TextWidth() const;
  std::unique_ptr<QTextLayout> LayOut(qsizetype line) const;
  int RowsOf(qsizetype line) const;
  // The row of a position, and the caret's x there.
  RowPos RowOfPosition(qsizetype position, qreal* x = nullptr) const;
  // The position in a row nearest to x.
  qsizetype PositionInRow(RowPos row, qreal x) const;

  RowPos RowsUp(RowPos from, int rows) const;
  RowPos RowsDown(RowPos from, int rows) const;
  RowPos Top() const { return {top_line_, top_row_}; }
  // Where the text's last row is the last row in view.
  RowPos EndTop() const;
  // The rows from the top of the view down to target, at most limit; -1 above the top.
  int RowsFromTop(RowPos target, int limit) const;
  // The row's place from the top of the view; -1 out of view.
  int ShownRow(RowPos row) const;
  void SetTop(RowPos top);
  void UpdateScrollRange();
  // The scroll bar's range and value from the rows known now.
  void SyncScrollBar();
  // The scroll bar's arrows, its pages and the wheel move by rows from the top in view.
  void ScrollByAction(int action);
  qsizetype RowIndex(RowPos row) const { return rows_.Index({row.line, row.row}); }
  RowPos RowAtIndex(qsizetype index) const;
  void EnsureCaretVisible();

  // A change by the user, as undo and redo take it back and again.
  using Edit = ui::TTextChange<qsizetype, QString>;
  // Whether a change goes on the undo list: undo and redo move their steps themselves.
  enum class Record { Undo, None };
  // Keys pressed one after the other are undone together, as in a stock text box: letters typed
  // on (also over the selection that the first replaced), and characters taken away by Backspace
  // after Backspace or Delete after Delete; a line break stands alone. True where the edit went
  // into the last one.
  static bool MergeKeystroke(Edit& last, const Edit& edit);

  // Every change of the text by the user: replaces [from, to) with the text, and records it.
  void Replace(qsizetype from, qsizetype to, QStringView with, Record record = Record::Undo);
  void ReplaceSelection(QStringView with);
  // Undo's and redo's step: the text `now` at `from` becomes `then` again.
  void ReplaceAgain(qsizetype from, const QString& now, const QString& then);
  void MoveCaret(qsizetype position, bool select, bool keep_column = false);
  // Tells assistive tools where the caret is, and the selection where it changed.
  void NotifyCaret();
  qsizetype NextPosition(qsizetype position, bool words) const;
  qsizetype PreviousPosition(qsizetype position, bool words) const;
  qsizetype VerticalMove(int rows);
  qsizetype RowStart() const;
  qsizetype RowEnd() const;
  // The word at the position, or the character there where it stands in no word.
  std::pair<qsizetype, qsizetype> WordAround(qsizetype position) const;
  // The line at the position, with its line feed.
  std::pair<qsizetype, qsizetype> LineAround(qsizetype position) const;
  // What a click, a double click or a triple click selects: a place, a word, a line.
  enum class Unit { Character, Word, Line };
  std::pair<qsizetype, qsizetype> UnitAround(qsizetype position, Unit unit) const;
  // Selects from where the mouse went down to the unit under the point.
  void SelectTo(QPoint point);
  // The selection becomes the X11 selection, which a middle click pastes elsewhere.
  void ShareSelection() const;
  void RestartBlink();

  QString text_;
  ui::TLineStarts<qsizetype> starts_;
  quint64 revision_ = 0;
  qsizetype caret_ = 0;
  qsizetype anchor_ = 0;                                // the other end of the selection
  std::pair<qsizetype, qsizetype> notified_selection_;  // as assistive tools were last told
  qreal column_x_ = -1;  // the x that moves up and down keep; -1: the caret's own
  qsizetype top_line_ = 0;
  int top_row_ = 0;
  RowPos end_top_;  // EndTop() as of the last UpdateScrollRange
  // What the layouts found of the rows of the lines, at the width rows_width_.
  mutable TMemoEditRows rows_;
  mutable int rows_width_ = 0;
  bool range_stale_ = false;
  bool setting_scroll_ = false;
  bool caret_on_ = false;
  QBasicTimer blink_;
  // A drag with the left button: what it selects by, the unit where it started, where the mouse
  // is now, and the timer that scrolls while it stands beyond the top or the bottom.
  bool selecting_ = false;
  Unit select_by_ = Unit::Character;
  std::pair<qsizetype, qsizetype> pressed_unit_;
  QPoint drag_at_;
  QBasicTimer drag_scroll_;
  // The last double click, for a third click to select the line.
  QElapsedTimer double_click_;
  QPoint double_click_at_;
  // The user's changes; the log's appending at the end moves none of their positions.
  ui::TUndoList<Edit> undo_;
  bool keystrokes_open_ = true;  // the next keystroke may go into the last edit
};

}  // namespace ern
