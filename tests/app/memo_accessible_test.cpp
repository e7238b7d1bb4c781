// Memo1 as a screen reader meets it: its accessible interface (an editable text), the text, the
// caret and the selection read and set through it, the text by character, word, sentence, row
// and line, edits through it, and the events that each change sends.
#include "app/memo_accessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/memo_edit.h"
#include "tests/app/app_support.h"
#include "tests/app/memo_support.h"

namespace ern::test {
namespace {

// A log as the run writes it, a line that wraps, sentences, and lines that start with spaces.
const QString kText = QStringLiteral(
    "Создан 0: Северная 01.03.2024\n"
    "Файл паспорта АТС Озерная:\n"
    "Недопустимая емкость АТС. Second sentence here! And more words, enough to wrap the row.\n"
    "  indented line\n"
    "\n"
    "end");

// Shows a real TMemoEdit with kText and takes its accessible interfaces. Qt keeps the interface
// object and owns it, so the pointers are never deleted here. A fatal failure in SetUp skips the
// test body, so the tests use both pointers without checking them again. Offsets used below: the
// first line is 0-30, the second 30-57, the third 57-145, the indented one 145-161, the empty one
// 161-162, and "end" 162-165.
class MemoAccessibleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ShowMemo(memo_, TMemoShown::Exposed));
    memo_.setPlainText(kText);
    iface_ = QAccessible::queryAccessibleInterface(&memo_);
    ASSERT_NE(iface_, nullptr);
    text_ = iface_->textInterface();
    ASSERT_NE(text_, nullptr);
  }

  // "start-end [text]" of an item.
  using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*,
                                                      int*) const;
  // Calls the query through a pointer to a virtual member, so the memo's override runs. Both
  // offsets start at 0, so a result of "-1--1 []" shows that the query itself wrote -1 to them
  // when it found nothing.
  static std::string Item(const QAccessibleTextInterface* text, Query query, int offset,
                          QAccessible::TextBoundaryType boundary) {
    int start = 0;
    int end = 0;
    const QString item = (text->*query)(offset, boundary, &start, &end);
    return std::to_string(start) + "-" + std::to_string(end) + " [" + Utf8(item) + "]";
  }

  TMemoEdit memo_;
  QAccessibleInterface* iface_ = nullptr;
  QAccessibleTextInterface* text_ = nullptr;
};

TEST_F(MemoAccessibleTest, AnEditableMultiLineTextWithTheLogAsItsValue) {
  EXPECT_EQ(iface_->role(), QAccessible::EditableText);
  EXPECT_EQ(iface_->object(), &memo_);
  const QAccessible::State state = iface_->state();
  EXPECT_TRUE(state.editable);
  EXPECT_TRUE(state.multiLine);
  EXPECT_TRUE(state.selectableText);
  EXPECT_TRUE(state.focusable);
  EXPECT_FALSE(state.readOnly);
  EXPECT_NE(iface_->editableTextInterface(), nullptr);
  EXPECT_EQ(iface_->text(QAccessible::Value), kText);
  EXPECT_EQ(text_->characterCount(), kText.size());
  // The end offset is exclusive: 7 is the digit "0" and 18 the space after "Северная", which is
  // left out.
  EXPECT_EQ(text_->text(7, 18), QStringLiteral("0: Северная"));
  EXPECT_EQ(text_->text(0, text_->characterCount()), kText);
  // The same interface every time.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&memo_), iface_);
}

TEST_F(MemoAccessibleTest, TheCaretAndTheSelectionReadAndSet) {
  // The second offset is where the caret stands, so the cursor is expected at 10.
  memo_.SetSelection(3, 10);
  EXPECT_EQ(text_->cursorPosition(), 10);
  EXPECT_EQ(text_->selectionCount(), 1);
  int start = -1;
  int end = -1;
  text_->selection(0, &start, &end);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 10);
  // Set through the interface: the box shows it.
  text_->setSelection(0, 40, 30);
  // Given backwards, from 40 to 30, the selection is still read in order as 30-40, while the caret
  // keeps the end named last, 30.
  EXPECT_EQ(memo_.SelectionStart(), 30);
  EXPECT_EQ(memo_.SelectionEnd(), 40);
  EXPECT_EQ(memo_.CaretPosition(), 30);
  text_->addSelection(1, 2);  // one selection only: it replaces the other
  EXPECT_EQ(Utf8(memo_.SelectedText()), "о");
  text_->removeSelection(0);
  EXPECT_EQ(text_->selectionCount(), 0);
  // With nothing selected both offsets come back as 0; they still held 3 and 10 from the earlier
  // call, so the call must write them.
  text_->selection(0, &start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  text_->setCursorPosition(15);
  EXPECT_EQ(memo_.CaretPosition(), 15);
  text_->setCursorPosition(100'000);  // kept inside the text
  EXPECT_EQ(memo_.CaretPosition(), kText.size());
}

// Characters as Qt's own text interface finds them in the whole text
// (QAccessibleTextInterface's implementation, which Memo1 overrides to look at one line only):
// at every offset, the character at, before and after it.
TEST_F(MemoAccessibleTest, CharactersAsQtFindsThemInTheWholeText) {
  // Runs past both ends of the text on purpose: -1 stands for the end of the text,
  // characterCount() is the offset after the last character, and one more lies outside.
  for (int offset = -1; offset <= text_->characterCount() + 1; ++offset) {
    for (int query = 0; query < 3; ++query) {
      int start = 0;
      int end = 0;
      QString item;
      Query memo = nullptr;
      const auto boundary = QAccessible::CharBoundary;
      if (query == 0) {
        // The qualified name switches off virtual dispatch and runs Qt's own implementation on the
        // same object. The pointer to member taken beside it does dispatch, so Item below reaches
        // the override, and the two can be compared.
        item = text_->QAccessibleTextInterface::textAtOffset(offset, boundary, &start, &end);
        memo = &QAccessibleTextInterface::textAtOffset;
      } else if (query == 1) {
        item = text_->QAccessibleTextInterface::textBeforeOffset(offset, boundary, &start, &end);
        memo = &QAccessibleTextInterface::textBeforeOffset;
      } else {
        item = text_->QAccessibleTextInterface::textAfterOffset(offset, boundary, &start, &end);
        memo = &QAccessibleTextInterface::textAfterOffset;
      }
      // Offsets and text are compared as one string, so a right character with wrong bounds fails
      // too. ASSERT stops at the first difference instead of reporting one for each later offset.
      ASSERT_EQ(Item(text_, memo, offset, boundary),
                std::to_string(start) + "-" + std::to_string(end) + " [" + Utf8(item) + "]")
          << "query " << query << " at " << offset;
    }
  }
}

// Words and sentences as the Unicode rules divide text: spaces, punctuation and line feeds are
// items between the words, a number with its dots one word, a sentence ends after its spaces.
TEST_F(MemoAccessibleTest, WordsAndSentences) {
  const auto item = [&](Query query, int offset, QAccessible::TextBoundaryType boundary) {
    return Item(text_, query, offset, boundary);
  };
  // Builds the expected item from the first place where the part occurs at or after from. The
  // first space is at 6, the first colon at 8 and the first line feed at 29, and the offsets
  // queried below are chosen around these.
  const auto span = [&](const QString& part, qsizetype from = 0) {
    const qsizetype at = kText.indexOf(part, from);
    return std::to_string(at) + "-" + std::to_string(at + part.size()) + " [" + Utf8(part) + "]";
  };
  const Query at = &QAccessibleTextInterface::textAtOffset;
  const Query before = &QAccessibleTextInterface::textBeforeOffset;
  const Query after = &QAccessibleTextInterface::textAfterOffset;
  const auto word = QAccessible::WordBoundary;
  EXPECT_EQ(item(at, 3, word), span(QStringLiteral("Создан")));
  EXPECT_EQ(item(at, 6, word), span(QStringLiteral(" ")));
  EXPECT_EQ(item(after, 3, word), span(QStringLiteral(" ")));
  // Offset 7 is the digit "0"; the item before it is the space at 6, not the word "Создан".
  EXPECT_EQ(item(before, 7, word), span(QStringLiteral(" ")));
  EXPECT_EQ(item(at, 8, word), span(QStringLiteral(":")));
  // Offset 22 is inside the date, 19-29. The dots between digits do not split it, so the next item
  // is already the line feed.
  EXPECT_EQ(item(at, 22, word), span(QStringLiteral("01.03.2024")));
  EXPECT_EQ(item(after, 22, word), span(QStringLiteral("\n")));
  EXPECT_EQ(item(before, 30, word), span(QStringLiteral("\n")));
  EXPECT_EQ(item(after, 29, word), span(QStringLiteral("Файл")));
  EXPECT_EQ(item(at, 0, word), span(QStringLiteral("Создан")));
  EXPECT_EQ(item(before, 0, word), "-1--1 []");
  // -1 stands for the end of the text, 165. The word before it is "end", while no word begins at
  // it, which the next check shows.
  EXPECT_EQ(item(before, -1, word), span(QStringLiteral("end")));
  EXPECT_EQ(item(at, -1, word), "-1--1 []");
  const qsizetype indented = kText.indexOf(QStringLiteral("  indented"));
  // A run of spaces is one item: both spaces of the indent come back together.
  EXPECT_EQ(item(at, static_cast<int>(indented), word), span(QStringLiteral("  "), indented));
  // Offset -2 stands for the caret, placed here at 50, two letters into "Озерная", which starts at
  // 48.
  memo_.SetCaretPosition(kText.indexOf(QStringLiteral("Озерная")) + 2);
  EXPECT_EQ(item(at, -2, word), span(QStringLiteral("Озерная")));

  const auto sentence = QAccessible::SentenceBoundary;
  const QString first = QStringLiteral("Недопустимая емкость АТС. ");
  const QString second = QStringLiteral("Second sentence here! ");
  const QString third = QStringLiteral("And more words, enough to wrap the row.\n");
  // The second sentence starts at 83, so this is 86. Each sentence owns the space or line feed
  // after it, which is why the three spans meet without gaps: 57-83, 83-105 and 105-145.
  const int in_second = static_cast<int>(kText.indexOf(second)) + 3;
  EXPECT_EQ(item(at, in_second, sentence), span(second));
  EXPECT_EQ(item(before, in_second, sentence), span(first));
  EXPECT_EQ(item(after, in_second, sentence), span(third));
  // A line feed ends a sentence even where no full stop stands before it.
  EXPECT_EQ(item(at, 3, sentence), span(QStringLiteral("Создан 0: Северная 01.03.2024\n")));
}

// A row is what the box shows on one row, up to the start of the next; a paragraph is a line
// with its line feed.
TEST_F(MemoAccessibleTest, RowsAndLines) {
  // The rows of the third line, as the keys find them.
  const qsizetype third = kText.indexOf(QStringLiteral("Недопустимая"));
  // Where the line wraps depends on the font, so the row starts are not written as numbers. The
  // Down and Home keys find them by a way that does not use the accessible interface under test.
  memo_.SetCaretPosition(third);
  std::vector<qsizetype> rows = {third};
  for (;;) {
    QTest::keyClick(&memo_, Qt::Key_Down);
    QTest::keyClick(&memo_, Qt::Key_Home);
    // The caret has left the wrapped line once it reaches the indented one at 145; that row is not
    // collected.
    if (memo_.CaretPosition() >= kText.indexOf(QStringLiteral("  indented")))
      break;
    rows.push_back(memo_.CaretPosition());
  }
  // The checks below need a line that really wraps; in a box wide enough for one row they would
  // have no second row to compare.
  ASSERT_GE(rows.size(), 2u);
  const int row0 = static_cast<int>(rows[0]);
  const int row1 = static_cast<int>(rows[1]);
  const auto at = [&](int offset, QAccessible::TextBoundaryType boundary) {
    return Item(text_, &QAccessibleTextInterface::textAtOffset, offset, boundary);
  };
  const auto span = [&](int from, int to) {
    return std::to_string(from) + "-" + std::to_string(to) + " [" +
           Utf8(kText.mid(from, to - from)) + "]";
  };
  // A row ends where the next one starts, so the space at the wrap belongs to the upper row.
  EXPECT_EQ(at(row0 + 5, QAccessible::LineBoundary), span(row0, row1));
  // The second row may be the last of its line. It then ends after the line feed instead of at a
  // third row.
  EXPECT_EQ(
      at(row1, QAccessible::LineBoundary),
      span(row1, static_cast<int>(rows.size() > 2 ? rows[2] : kText.indexOf(u'\n', row1) + 1)));
  EXPECT_EQ(
      Item(text_, &QAccessibleTextInterface::textBeforeOffset, row1 + 2, QAccessible::LineBoundary),
      span(row0, row1));
  EXPECT_EQ(
      Item(text_, &QAccessibleTextInterface::textAfterOffset, row0 + 2, QAccessible::LineBoundary),
      at(row1, QAccessible::LineBoundary));
  // The first row, and the empty line before the last.
  EXPECT_EQ(at(3, QAccessible::LineBoundary), span(0, 30));
  // The first of the two line feeds, at 160, ends the indented line; the one after it, at 161, is
  // the whole empty line, so its row is 161-162 and not an empty span.
  const int empty = static_cast<int>(kText.indexOf(QStringLiteral("\n\n"))) + 1;
  EXPECT_EQ(at(empty, QAccessible::LineBoundary), span(empty, empty + 1));
  // At the very end: the last row, which the caret stands in.
  EXPECT_EQ(at(-1, QAccessible::LineBoundary), span(empty + 1, static_cast<int>(kText.size())));
  // With the caret at 5, offset -2 has to give the first row, which did not wrap and is 0-30 with
  // its line feed.
  memo_.SetCaretPosition(5);
  EXPECT_EQ(at(-2, QAccessible::LineBoundary), span(0, 30));
  // Lines.
  EXPECT_EQ(at(row1, QAccessible::ParagraphBoundary),
            span(row0, static_cast<int>(kText.indexOf(u'\n', row0)) + 1));
  // Offset 3 is in the first line and 40 in the second, so the line after the one and the line
  // before the other are known: 30-57 and 0-30.
  EXPECT_EQ(
      Item(text_, &QAccessibleTextInterface::textAfterOffset, 3, QAccessible::ParagraphBoundary),
      span(30, 57));
  EXPECT_EQ(
      Item(text_, &QAccessibleTextInterface::textBeforeOffset, 40, QAccessible::ParagraphBoundary),
      span(0, 30));
  // Without a boundary the item is the whole text, whatever the offset.
  EXPECT_EQ(at(7, QAccessible::NoBoundary), span(0, static_cast<int>(kText.size())));
  // Nothing before the first row, after the last, or outside the text.
  EXPECT_EQ(Item(text_, &QAccessibleTextInterface::textBeforeOffset, 3, QAccessible::LineBoundary),
            "-1--1 []");
  // -1 already falls in the last row, so no row follows it.
  EXPECT_EQ(Item(text_, &QAccessibleTextInterface::textAfterOffset, -1, QAccessible::LineBoundary),
            "-1--1 []");
  // One past the end is 166: unlike 165, it belongs to no row.
  EXPECT_EQ(at(static_cast<int>(kText.size()) + 1, QAccessible::LineBoundary), "-1--1 []");
}

TEST_F(MemoAccessibleTest, CharactersWhereTheBoxDrawsThem) {
  memo_.resize(281, 49);  // the log's size: three rows
  memo_.SetCaretPosition(11);
  const QRect caret = memo_.CaretRect();
  // The rectangle is in screen coordinates while CaretRect is in those of the viewport, hence the
  // mapping. It starts where the caret stands before character 11 and is as wide as the advance of
  // that one letter.
  const QRect box = text_->characterRect(11);
  ASSERT_FALSE(box.isEmpty());
  EXPECT_EQ(box.topLeft(), memo_.viewport()->mapToGlobal(caret.topLeft()));
  EXPECT_EQ(box.height(), caret.height());
  EXPECT_EQ(box.width(), memo_.fontMetrics().horizontalAdvance(kText.mid(11, 1)));
  // The reverse lookup: the middle of the character's box leads back to its offset, and a point
  // outside the widget gives -1.
  EXPECT_EQ(text_->offsetAtPoint(box.center()), 11);
  EXPECT_EQ(text_->offsetAtPoint(memo_.mapToGlobal(QPoint(-5, -5))), -1);
  // Out of view: no box; asked to, the box scrolls it into view and leaves the caret.
  const int last = text_->characterCount() - 1;
  EXPECT_TRUE(text_->characterRect(last).isEmpty());
  // Covers "end", at 162-165, on the last row, which three visible rows do not reach from the top.
  text_->scrollToSubstring(last - 2, last);
  EXPECT_FALSE(text_->characterRect(last).isEmpty());
  EXPECT_EQ(memo_.CaretPosition(), 11);
  int start = -1;
  int end = -1;
  // No formatting is reported, and the one run without attributes spans the whole text, not just
  // the surroundings of offset 4.
  EXPECT_EQ(text_->attributes(4, &start, &end), QString());
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, text_->characterCount());
}

// Each call through the interface is one step of the undo history, so three edits take exactly
// three undos.
TEST_F(MemoAccessibleTest, EditsAreTheUsersAndCanBeUndone) {
  QAccessibleEditableTextInterface* edit = iface_->editableTextInterface();
  ASSERT_NE(edit, nullptr);
  // CR LF is stored as a single line feed: six characters go in, five are kept, and "Создан" now
  // starts at 5.
  edit->insertText(0, QStringLiteral("note\r\n"));
  EXPECT_TRUE(memo_.toPlainText().startsWith(QStringLiteral("note\nСоздан")));
  // kText has five line feeds and so six lines; the inserted one makes seven.
  EXPECT_EQ(memo_.LineCount(), kText.count(u'\n') + 2);
  // The end is exclusive: 5-11 is "Создан" without the space after it. The new word is as long as
  // the old one, so the later offsets do not move.
  edit->replaceText(5, 11, QStringLiteral("Удален"));
  EXPECT_TRUE(memo_.toPlainText().startsWith(QStringLiteral("note\nУдален 0")));
  edit->deleteText(0, 5);
  EXPECT_TRUE(memo_.toPlainText().startsWith(QStringLiteral("Удален 0")));
  memo_.Undo();
  memo_.Undo();
  memo_.Undo();
  EXPECT_EQ(memo_.toPlainText(), kText);
}

// Every event sent while the observer lives, as "kind position [text]".
class EventRecorder {
 public:
  EventRecorder() {
    // The observer captures this, so the recorder must stay where it is: copying is deleted, and
    // the destructor takes the observer away before Events is gone.
    SetAccessibleEventObserver([this](QAccessibleEvent& event) {
      switch (event.type()) {
        case QAccessible::TextInserted: {
          const auto& inserted = static_cast<QAccessibleTextInsertEvent&>(event);
          Events.push_back("inserted " + std::to_string(inserted.changePosition()) + " [" +
                           Utf8(inserted.textInserted()) + "]");
          break;
        }
        case QAccessible::TextRemoved: {
          const auto& removed = static_cast<QAccessibleTextRemoveEvent&>(event);
          Events.push_back("removed " + std::to_string(removed.changePosition()) + " [" +
                           Utf8(removed.textRemoved()) + "]");
          break;
        }
        // A replacement is one event with both texts, not a removal followed by an insertion.
        case QAccessible::TextUpdated: {
          const auto& updated = static_cast<QAccessibleTextUpdateEvent&>(event);
          Events.push_back("updated " + std::to_string(updated.changePosition()) + " [" +
                           Utf8(updated.textRemoved()) + "] [" + Utf8(updated.textInserted()) +
                           "]");
          break;
        }
        case QAccessible::TextCaretMoved:
          Events.push_back(
              "caret " +
              std::to_string(static_cast<QAccessibleTextCursorEvent&>(event).cursorPosition()));
          break;
        case QAccessible::TextSelectionChanged: {
          const auto& selection = static_cast<QAccessibleTextSelectionEvent&>(event);
          Events.push_back("selection " + std::to_string(selection.selectionStart()) + "-" +
                           std::to_string(selection.selectionEnd()));
          break;
        }
        // Other event types leave no entry, so the expected list holds changes of text, caret and
        // selection only.
        default:
          break;
      }
      // Checked for every event, the types not recorded included: an event without an interface
      // could not be answered with the text it is about.
      EXPECT_NE(event.accessibleInterface(), nullptr);
    });
  }
  ~EventRecorder() { SetAccessibleEventObserver({}); }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  std::vector<std::string> Events;
};

TEST_F(MemoAccessibleTest, EachChangeTellsWhatChanged) {
  // Set before the recorder exists, so that filling the box leaves no event in the list.
  memo_.setPlainText(QStringLiteral("ab"));
  EventRecorder recorder;
  memo_.SetCaretPosition(2);
  QTest::keyClicks(&memo_, QStringLiteral("c"));
  QTest::keyClick(&memo_, Qt::Key_Backspace);
  QTest::keyClick(&memo_, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClicks(&memo_, QStringLiteral("x"));
  memo_.AppendText(u"\nСоздан 0: Северная");
  memo_.setPlainText(QStringLiteral("new"));
  // The text event comes before the caret event, and the selection event is last. Shift+Left
  // selects "b" as 1-2; typing "x" over it is a single update, and the selection that vanishes is
  // reported once as 2-2. Plain caret moves send no selection event. The appended text has 19
  // characters with its line feed, so the caret goes from 2 to 21. setPlainText replaces
  // everything from 0 and puts the caret back there.
  EXPECT_EQ(recorder.Events, (std::vector<std::string>{
                                 "caret 2",
                                 "inserted 2 [c]",
                                 "caret 3",
                                 "removed 2 [c]",
                                 "caret 2",
                                 "caret 1",
                                 "selection 1-2",
                                 "updated 1 [b] [x]",
                                 "caret 2",
                                 "selection 2-2",
                                 "inserted 2 [\nСоздан 0: Северная]",
                                 "caret 21",
                                 "updated 0 [ax\nСоздан 0: Северная] [new]",
                                 "caret 0",
                             }));
}

}  // namespace
}  // namespace ern::test
