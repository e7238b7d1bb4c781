// Memo1 beside Qt's stock text box: the same text, font and width in both, the same keys pressed
// on both, and the caret and the selection must come out the same. Where the two widgets differ
// on purpose, the test says so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/memo_edit.h"
#include "tests/app/app_support.h"

namespace ern::test {
namespace {

struct Press {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Memo1 and a QPlainTextEdit that wraps at the same width: the stock box keeps a margin of its own
// around the text, which is set to Memo1's.
class MemoReferenceTest : public testing::Test {
 protected:
  void SetUp() override {
    for (QAbstractScrollArea* box : std::vector<QAbstractScrollArea*>{&memo_, &stock_}) {
      box->resize(281, 120);
      box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      box->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    }
    stock_.document()->setDocumentMargin(2);
    stock_.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    ASSERT_EQ(memo_.viewport()->width(), stock_.viewport()->width());
    ASSERT_EQ(memo_.font(), stock_.font());
  }

  void SetText(const QString& text) {
    memo_.setPlainText(text);
    stock_.setPlainText(text);
  }

  void SetCaret(qsizetype position) {
    memo_.SetCaretPosition(position);
    QTextCursor cursor = stock_.textCursor();
    cursor.setPosition(static_cast<int>(position));
    stock_.setTextCursor(cursor);
  }

  void Keys(const std::vector<Press>& keys) {
    for (const Press& press : keys) {
      QTest::keyClick(&memo_, press.key, press.modifiers);
      QTest::keyClick(&stock_, press.key, press.modifiers);
    }
  }

  // Caret and selection of both, as "caret 5 [ab]".
  std::string MemoState() const {
    return "caret " + std::to_string(memo_.CaretPosition()) + " [" + Utf8(memo_.SelectedText()) +
           "]";
  }
  std::string StockState() const {
    // The stock box gives a selected line feed as U+2029.
    QString selected = stock_.textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, u'\n');
    return "caret " + std::to_string(stock_.textCursor().position()) + " [" + Utf8(selected) + "]";
  }

  // The start of every row of the stock box, in text positions.
  std::vector<qsizetype> StockRowStarts() const {
    std::vector<qsizetype> starts;
    const auto* layouts =
        qobject_cast<QPlainTextDocumentLayout*>(stock_.document()->documentLayout());
    for (QTextBlock block = stock_.document()->begin(); block.isValid(); block = block.next()) {
      layouts->ensureBlockLayout(block);
      const QTextLayout* layout = block.layout();
      for (int i = 0; i < std::max(1, layout->lineCount()); ++i)
        starts.push_back(block.position() +
                         (layout->lineCount() ? layout->lineAt(i).textStart() : 0));
    }
    return starts;
  }

  TMemoEdit memo_;
  QPlainTextEdit stock_;
};

// Rows that wrap at a space, rows that wrap inside a word longer than the box, Cyrillic, and a
// line that fits.
const QString kWrapped = QStringLiteral(
    "----- Обработка отчет_за_первую_половину_марта_по_всем_станциям_района.rpt\n"
    "Создан 0: Северная 01.03.2024 and some more words to wrap the line twice over\n"
    "short");

TEST_F(MemoReferenceTest, EndAndShiftEndReachTheEndOfEachRow) {
  SetText(kWrapped);
  const std::vector<qsizetype> rows = StockRowStarts();
  ASSERT_GT(rows.size(), 5u);
  for (const qsizetype row : rows) {
    SCOPED_TRACE("row at " + std::to_string(row));
    SetCaret(row);
    Keys({{Qt::Key_End, Qt::ShiftModifier}});
    EXPECT_EQ(MemoState(), StockState());
    EXPECT_NE(memo_.SelectedText(), QString());
    SetCaret(row);
    Keys({{Qt::Key_End}});
    EXPECT_EQ(MemoState(), StockState());
    // Home from there goes back where the stock box goes.
    Keys({{Qt::Key_Home, Qt::ShiftModifier}});
    EXPECT_EQ(MemoState(), StockState());
  }
}

// The log's own size, three rows, and a line of eleven rows among short ones.
class MemoScrollTest : public MemoReferenceTest {
 protected:
  void SetUp() override {
    MemoReferenceTest::SetUp();
    memo_.resize(281, 49);
    stock_.resize(281, 49);
    SetText(QStringLiteral("first\nsecond\n") +
            QStringLiteral("Заменен 7: Северная 01.03.2024 ").repeated(12) +
            QStringLiteral("\nafter 1\nafter 2\nafter 3\nafter 4"));
    SetCaret(0);
    ASSERT_EQ(memo_.RowsInView(), 3);
  }

  // One notch of the wheel over each box (120 up, -120 down).
  void Wheel(int delta) {
    for (QAbstractScrollArea* box : std::vector<QAbstractScrollArea*>{&memo_, &stock_}) {
      const QPointF at(10, 10);
      QWheelEvent event(at, box->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(box->viewport(), &event);
    }
  }

  // The positions at the top left of each box.
  qsizetype MemoTop() const { return memo_.PositionAt(QPoint(3, 4)); }
  qsizetype StockTop() const { return stock_.cursorForPosition(QPoint(3, 4)).position(); }
};

TEST_F(MemoScrollTest, TheWheelScrollsByRowsThroughALineLongerThanTheBox) {
  const std::vector<qsizetype> rows = StockRowStarts();
  ASSERT_GE(rows.size(), 15u);
  // Three rows a notch, so every row of the long line comes into view; at the end the last three
  // rows stay in view.
  std::vector<qsizetype> expected;
  for (size_t row = 0; row < rows.size() + 3; row += 3)
    expected.push_back(rows[std::min(row, rows.size() - 3)]);
  std::vector<qsizetype> memo_tops = {MemoTop()};
  std::vector<qsizetype> stock_tops = {StockTop()};
  for (size_t notch = 1; notch < expected.size(); ++notch) {
    Wheel(-120);
    memo_tops.push_back(MemoTop());
    stock_tops.push_back(StockTop());
  }
  EXPECT_EQ(memo_tops, expected);
  EXPECT_EQ(stock_tops, expected);
  for (size_t notch = 1; notch < expected.size(); ++notch) {
    Wheel(120);
    memo_tops.push_back(MemoTop());
    stock_tops.push_back(StockTop());
  }
  EXPECT_EQ(memo_tops, stock_tops);
  EXPECT_EQ(MemoTop(), 0);
}

TEST_F(MemoScrollTest, TheScrollBarsArrowsAndPagesMoveByRows) {
  const std::vector<qsizetype> rows = StockRowStarts();
  const auto step = [&](QAbstractSlider::SliderAction action) {
    memo_.verticalScrollBar()->triggerAction(action);
    stock_.verticalScrollBar()->triggerAction(action);
    EXPECT_EQ(MemoTop(), StockTop()) << action;
  };
  // Down the arrow row by row to the end, and up again from below into the long line.
  for (size_t row = 1; row + 3 <= rows.size(); ++row) {
    step(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(MemoTop(), rows[row]);
  }
  for (size_t row = rows.size() - 3; row-- > 0;) {
    step(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(MemoTop(), rows[row]);
  }
  step(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(MemoTop(), rows[3]);
  step(QAbstractSlider::SliderPageStepAdd);
  step(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(MemoTop(), rows[3]);
  // Its last place shows the end.
  step(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(MemoTop(), rows[rows.size() - 3]);
  EXPECT_EQ(memo_.verticalScrollBar()->value(), memo_.verticalScrollBar()->maximum());
}

TEST_F(MemoScrollTest, TheScrollBarCountsTheRowsOfTheLinesItHasShown) {
  // Once the long line has been in view, the bar counts each of its rows, and dragging the bar to
  // a value shows that row at the top.
  const std::vector<qsizetype> rows = StockRowStarts();
  for (size_t row = 1; row + 3 <= rows.size(); ++row)
    memo_.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QScrollBar* bar = memo_.verticalScrollBar();
  EXPECT_EQ(bar->maximum(), static_cast<int>(rows.size()) - 3);
  for (int value = bar->maximum(); value >= 0; --value) {
    bar->setValue(value);
    EXPECT_EQ(MemoTop(), rows[static_cast<size_t>(value)]) << value;
  }
}

// Keys pressed in both boxes, from a text and a caret: the text, the caret and the selection
// afterwards are the stock box's.
struct KeysCase {
  const char* name;
  const char* text;  // UTF-8
  qsizetype caret;
  std::vector<Press> keys;
  const char* typed = "";  // typed after the keys
  std::vector<Press> then = {};
  friend void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }
};

class MemoKeysTest : public MemoReferenceTest, public testing::WithParamInterface<KeysCase> {};

TEST_P(MemoKeysTest, TheStockBoxDoesTheSame) {
  SetText(QString::fromUtf8(GetParam().text));
  SetCaret(GetParam().caret);
  Keys(GetParam().keys);
  const QString typed = QString::fromUtf8(GetParam().typed);
  QTest::keyClicks(&memo_, typed);
  QTest::keyClicks(&stock_, typed);
  Keys(GetParam().then);
  EXPECT_EQ(Utf8(memo_.toPlainText()), Utf8(stock_.toPlainText()));
  EXPECT_EQ(MemoState(), StockState());
}

const Press kUndo{Qt::Key_Z, Qt::ControlModifier};
const Press kRedo{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier};
const Press kNextWord{Qt::Key_Right, Qt::ControlModifier};
const Press kPreviousWord{Qt::Key_Left, Qt::ControlModifier};
const Press kSelectNextWord{Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier};
const Press kSelectPreviousWord{Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier};
const char* const kLogLines =
    "Создан 0: Северная 01.03.2024\n----- Обработка a-b_c.rpt  (2)\nАТС 31150, 12.5%";

INSTANTIATE_TEST_SUITE_P(
    Undo, MemoKeysTest,
    testing::Values(
        KeysCase{"TypingWithSpacesIsOneStep", "", 0, {}, "ab cd", {kUndo}},
        KeysCase{"EnterStandsAlone", "", 0, {}, "ab", {{Qt::Key_Return}, kUndo}},
        KeysCase{"AfterEnterANewStep", "ab", 2, {{Qt::Key_Return}}, "cd", {kUndo}},
        KeysCase{"AfterEnterANewStepTwice", "ab", 2, {{Qt::Key_Return}}, "cd", {kUndo, kUndo}},
        KeysCase{"BackspacesAreOneStep",
                 "abcdef",
                 6,
                 {{Qt::Key_Backspace}, {Qt::Key_Backspace}, {Qt::Key_Backspace}, kUndo}},
        KeysCase{"DeletesAreOneStep",
                 "abcdef",
                 0,
                 {{Qt::Key_Delete}, {Qt::Key_Delete}, {Qt::Key_Delete}, kUndo}},
        KeysCase{
            "BackspaceAfterTypingIsAStepOfItsOwn", "", 0, {}, "abc", {{Qt::Key_Backspace}, kUndo}},
        KeysCase{"TypingElsewhereIsANewStep",
                 "abcdef",
                 0,
                 {},
                 "xy",
                 {{Qt::Key_End}, {Qt::Key_Z}, kUndo}},
        KeysCase{"TypingOverASelectionIsOneStep",
                 "abcdef",
                 0,
                 {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}},
                 "XY",
                 {kUndo}},
        KeysCase{"RedoAfterTwoUndos", "ab", 2, {{Qt::Key_Return}}, "cd", {kUndo, kUndo, kRedo}},
        KeysCase{"RedoIsGoneAfterAnEdit", "ab", 2, {{Qt::Key_Return}, kUndo}, "x", {kRedo}},
        KeysCase{"TypingAfterAnUndo",
                 "",
                 0,
                 {{Qt::Key_A}, {Qt::Key_B}, {Qt::Key_Return}, kUndo},
                 "x",
                 {kUndo}}),
    [](const testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Words, MemoKeysTest,
    testing::Values(
        KeysCase{
            "NextWordThroughALine", kLogLines, 0, {kNextWord, kNextWord, kNextWord, kNextWord}},
        KeysCase{"NextWordOverALineFeed", kLogLines, 25, {kNextWord, kNextWord, kNextWord}},
        KeysCase{"PreviousWordOverALineFeed",
                 kLogLines,
                 35,
                 {kPreviousWord, kPreviousWord, kPreviousWord}},
        KeysCase{"PunctuationAndDoubleSpaces",
                 kLogLines,
                 40,
                 {kNextWord, kNextWord, kNextWord, kNextWord, kNextWord}},
        KeysCase{"PreviousWordFromTheEnd",
                 kLogLines,
                 77,
                 {kPreviousWord, kPreviousWord, kPreviousWord, kPreviousWord}},
        KeysCase{"SelectNextWords", kLogLines, 7, {kSelectNextWord, kSelectNextWord}},
        KeysCase{"SelectPreviousWordsAcrossLines",
                 kLogLines,
                 36,
                 {kSelectPreviousWord, kSelectPreviousWord, kSelectPreviousWord}},
        KeysCase{"SelectThenMoveDropsTheSelection", kLogLines, 7, {kSelectNextWord, kNextWord}},
        KeysCase{"DeleteTheWordBefore", kLogLines, 17, {{Qt::Key_Backspace, Qt::ControlModifier}}},
        KeysCase{"DeleteTheWordAfter", kLogLines, 7, {{Qt::Key_Delete, Qt::ControlModifier}}}),
    [](const testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

// Texts that wrap, each row where the stock box has it.
class MemoWrapTest : public MemoReferenceTest, public testing::WithParamInterface<const char*> {};

TEST_P(MemoWrapTest, RowsBreakWhereTheStockBoxBreaksThem) {
  SetText(QString::fromUtf8(GetParam()));
  const std::vector<qsizetype> rows = StockRowStarts();
  // Memo1's rows, found as a user finds them: Down from the start of each row, then Home.
  std::vector<qsizetype> memo_rows;
  memo_.SetCaretPosition(0);
  for (;;) {
    memo_rows.push_back(memo_.CaretPosition());
    const qsizetype before = memo_.CaretPosition();
    QTest::keyClick(&memo_, Qt::Key_Down);
    QTest::keyClick(&memo_, Qt::Key_Home);
    if (memo_.CaretPosition() == before)
      break;
  }
  EXPECT_EQ(memo_rows, rows);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MemoWrapTest,
    testing::Values(
        "Заменен 7: Северная 01.03.2024 Заменен 8: Северная 02.03.2024 Заменен 9: Озерная",
        "отчет_за_первую_половину_марта_по_всем_станциям_района_и_еще_немного_текста.rpt",
        "words   with   runs   of   spaces   that   wrap   somewhere   in   the   middle   ok",
        "short\n\nline after an empty one, long enough to wrap onto the next row of the box\nend",
        "tabs\tin\tthe\tline\tand\tmore\ttabs\tthat\twrap\tit\tonto\tanother\trow\tof\tthe\tbox"));

// Clicks on the same character of both boxes: where each box draws it.
class MemoClickTest : public MemoReferenceTest {
 protected:
  QPoint MemoPoint(qsizetype position) const { return memo_.CharacterRect(position).center(); }
  QPoint StockPoint(qsizetype position) const {
    QTextCursor cursor = stock_.textCursor();
    cursor.setPosition(static_cast<int>(position));
    return stock_.cursorRect(cursor).center() + QPoint(2, 0);
  }
  // A button on both, as the window system sends it: press, and the double click that the
  // second press of a pair becomes.
  void Send(QEvent::Type type, qsizetype position, Qt::MouseButtons buttons = Qt::LeftButton) {
    const auto send = [&](QWidget* viewport, QPoint at) {
      QMouseEvent event(type, at, viewport->mapToGlobal(at),
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                        Qt::NoModifier);
      QApplication::sendEvent(viewport, &event);
    };
    send(memo_.viewport(), MemoPoint(position));
    send(stock_.viewport(), StockPoint(position));
  }
  void Click(qsizetype position) {
    Send(QEvent::MouseButtonPress, position);
    Send(QEvent::MouseButtonRelease, position, Qt::NoButton);
  }
  // The button stays down after the second press.
  void DoubleClick(qsizetype position) {
    Click(position);
    Send(QEvent::MouseButtonDblClick, position);
  }
};

TEST_F(MemoClickTest, ADoubleClickSelectsAWordAndATripleClickTheLine) {
  SetText(QString::fromUtf8(kLogLines));
  DoubleClick(40);  // in "Обработка"
  Send(QEvent::MouseButtonRelease, 40, Qt::NoButton);
  EXPECT_EQ(MemoState(), StockState());
  EXPECT_EQ(Utf8(memo_.SelectedText()), "Обработка");
  Click(40);
  EXPECT_EQ(MemoState(), StockState());
  EXPECT_EQ(Utf8(memo_.SelectedText()), "----- Обработка a-b_c.rpt  (2)\n");
  // The last line has no line feed to take.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  DoubleClick(70);
  Send(QEvent::MouseButtonRelease, 70, Qt::NoButton);
  Click(70);
  EXPECT_EQ(MemoState(), StockState());
  EXPECT_EQ(Utf8(memo_.SelectedText()), "АТС 31150, 12.5%");
}

TEST_F(MemoClickTest, ADragAfterADoubleClickSelectsWholeWords) {
  // Where the stock box stops a word-wise drag at the nearer edge of the word under the mouse,
  // Memo1 takes the whole word, as a Windows text box does.
  SetText(QString::fromUtf8(kLogLines));
  DoubleClick(13);  // in "Северная"
  Send(QEvent::MouseMove, 40);
  EXPECT_EQ(Utf8(memo_.SelectedText()), "Северная 01.03.2024\n----- Обработка");
  Send(QEvent::MouseMove, 3);
  EXPECT_EQ(Utf8(memo_.SelectedText()), "Создан 0: Северная");
  EXPECT_EQ(memo_.CaretPosition(), 0);
  Send(QEvent::MouseMove, 15);
  EXPECT_EQ(Utf8(memo_.SelectedText()), "Северная");
  Send(QEvent::MouseButtonRelease, 15, Qt::NoButton);
}

TEST_F(MemoClickTest, ADragAfterATripleClickSelectsWholeLines) {
  SetText(QString::fromUtf8(kLogLines));
  DoubleClick(40);
  Send(QEvent::MouseButtonRelease, 40, Qt::NoButton);
  Send(QEvent::MouseButtonPress, 40);
  Send(QEvent::MouseMove, 70);
  EXPECT_EQ(MemoState(), StockState());
  Send(QEvent::MouseMove, 3);
  EXPECT_EQ(MemoState(), StockState());
  Send(QEvent::MouseButtonRelease, 3, Qt::NoButton);
  EXPECT_EQ(Utf8(memo_.SelectedText()),
            "Создан 0: Северная 01.03.2024\n----- Обработка a-b_c.rpt  (2)\n");
}

TEST_F(MemoClickTest, AShiftClickExtendsTheSelection) {
  SetText(QString::fromUtf8(kLogLines));
  Click(7);
  for (QAbstractScrollArea* box : std::vector<QAbstractScrollArea*>{&memo_, &stock_}) {
    const QPoint at = box == &memo_ ? MemoPoint(40) : StockPoint(40);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
  }
  EXPECT_EQ(MemoState(), StockState());
}

}  // namespace
}  // namespace ern::test
