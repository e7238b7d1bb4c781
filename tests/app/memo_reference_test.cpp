// Memo1 beside Qt's stock text box: the same text, font and width in both, the same keys pressed
// on both, and the caret and the selection must come out the same. Where the two widgets differ
// on purpose, the test says so.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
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
    for (QTextBlock block = stock_.document()->begin(); block.isValid(); block = block.next()) {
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

}  // namespace
}  // namespace ern::test
