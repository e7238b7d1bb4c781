// Memo1 beside Qt's stock text box: the same text, font and width in both, the same keys pressed
// on both, and the caret and the selection must come out the same. Where the two widgets differ
// on purpose, the test says so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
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

}  // namespace
}  // namespace ern::test
