// Memo1 as the user edits it: keys, clicks and the clipboard change the text and move the caret
// as in a text box, and the line index under the text stays right (checked through the caret,
// which finds each line's start by it).
#include "app/memo_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/app_support.h"

namespace ern::test {
namespace {

// A key with its modifiers.
struct Press {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

class MemoEditTest : public testing::Test {
 protected:
  void SetUp() override {
    memo_.resize(281, 120);
    memo_.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&memo_));
    memo_.setFocus();
  }

  void Keys(const std::vector<Press>& keys) {
    for (const Press& press : keys)
      QTest::keyClick(&memo_, press.key, press.modifiers);
  }

  // The start of every line, as the caret finds them going down from the top at column 0.
  std::vector<qsizetype> LineStartsByCaret() {
    std::vector<qsizetype> starts;
    Keys({{Qt::Key_Home, Qt::ControlModifier}});
    for (qsizetype i = 0; i < memo_.LineCount(); ++i) {
      starts.push_back(memo_.CaretPosition());
      Keys({{Qt::Key_Down}, {Qt::Key_Home}});
    }
    return starts;
  }

  // The start of every line, from the text.
  std::vector<qsizetype> LineStartsOfText() const {
    std::vector<qsizetype> starts = {0};
    const QString text = memo_.toPlainText();
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i] == u'\n')
        starts.push_back(i + 1);
    }
    return starts;
  }

  TMemoEdit memo_;
};

struct EditCase {
  const char* name;
  const char* before;  // UTF-8
  qsizetype caret;
  std::vector<Press> keys;
  const char* typed;  // typed after the keys (no line feed), "" for nothing
  const char* after;
  qsizetype caret_after;
  friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
};

class EditTest : public MemoEditTest, public testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, KeysChangeTheTextAndTheLinesFollow) {
  memo_.setPlainText(QString::fromUtf8(GetParam().before));
  memo_.SetCaretPosition(GetParam().caret);
  Keys(GetParam().keys);
  if (*GetParam().typed != '\0')
    QTest::keyClicks(&memo_, QString::fromUtf8(GetParam().typed));
  EXPECT_EQ(Utf8(memo_.toPlainText()), GetParam().after);
  EXPECT_EQ(memo_.CaretPosition(), GetParam().caret_after);
  EXPECT_EQ(memo_.LineCount(), static_cast<qsizetype>(LineStartsOfText().size()));
  EXPECT_EQ(LineStartsByCaret(), LineStartsOfText());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditTest,
    testing::Values(
        EditCase{"EnterSplitsALine", "ab\ncd", 1, {{Qt::Key_Return}}, "", "a\nb\ncd", 2},
        EditCase{"DeleteAtALineEndJoins", "ab\ncd\nef", 2, {{Qt::Key_Delete}}, "", "abcd\nef", 2},
        EditCase{"BackspaceAtALineStartJoins",
                 "ab\ncd\nef",
                 6,
                 {{Qt::Key_Backspace}},
                 "",
                 "ab\ncdef",
                 5},
        EditCase{"TypingInTheMiddle", "ab\ncd\nef", 4, {}, "xyz", "ab\ncxyzd\nef", 7},
        EditCase{"SelectionAcrossLinesIsReplaced",
                 "ab\ncd\nef",
                 1,
                 {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}},
                 "Z",
                 "aZf",
                 2},
        EditCase{
            "SelectAllThenType", "ab\ncd\nef", 0, {{Qt::Key_A, Qt::ControlModifier}}, "x", "x", 1},
        EditCase{"UpAndDownKeepTheColumn",
                 "abcdef\nab\nabcdef",
                 5,
                 {{Qt::Key_Down}, {Qt::Key_Down}},
                 "",
                 "abcdef\nab\nabcdef",
                 15},
        EditCase{
            "HomeAndEndOfALine", "abc\ndef\nghi", 5, {{Qt::Key_Home}}, "X", "abc\nXdef\nghi", 5},
        EditCase{"EndOfTheText",
                 "abc\ndef",
                 1,
                 {{Qt::Key_End, Qt::ControlModifier}},
                 "!",
                 "abc\ndef!",
                 8},
        EditCase{"BackspaceTakesAWholeSurrogatePair", "a😀", 3, {{Qt::Key_Backspace}}, "", "a", 1},
        EditCase{
            "LeftOverALineFeed", "ab\ncd", 3, {{Qt::Key_Left}, {Qt::Key_Left}}, "", "ab\ncd", 1},
        EditCase{"EscapeChangesNothing", "ab", 1, {{Qt::Key_Escape}}, "", "ab", 1},
        // Typed letters are undone together; each other change on its own; redo brings back.
        EditCase{"UndoTakesBackTypingThenEnter",
                 "ab\ncd",
                 5,
                 {{Qt::Key_X}, {Qt::Key_Y}, {Qt::Key_Return}, {Qt::Key_Z, Qt::ControlModifier}},
                 "",
                 "ab\ncdxy",
                 7},
        EditCase{"UndoTwiceAndRedoOnce",
                 "ab\ncd",
                 1,
                 {{Qt::Key_Delete},
                  {Qt::Key_Q},
                  {Qt::Key_Z, Qt::ControlModifier},
                  {Qt::Key_Z, Qt::ControlModifier},
                  {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
                 "",
                 "a\ncd",
                 1}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(MemoEditTest, AClickPutsTheCaretWhereItWasDrawn) {
  memo_.setPlainText(QStringLiteral("first line\nsecond line\nthird"));
  for (const qsizetype target : {qsizetype{3}, qsizetype{14}, qsizetype{25}}) {
    memo_.SetCaretPosition(target);
    const QPoint at = memo_.CaretRect().center() + QPoint(1, 0);
    memo_.SetCaretPosition(0);
    QTest::mouseClick(memo_.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(memo_.CaretPosition(), target);
  }
}

TEST_F(MemoEditTest, PasteTakesWindowsLineEndsAsLineFeeds) {
  memo_.setPlainText(QStringLiteral("ab"));
  memo_.SetCaretPosition(1);
  QApplication::clipboard()->setText(QStringLiteral("1\r\n2\r3"));
  Keys({{Qt::Key_V, Qt::ControlModifier}});
  EXPECT_EQ(Utf8(memo_.toPlainText()), "a1\n2\n3b");
  EXPECT_EQ(LineStartsByCaret(), LineStartsOfText());
  // Copied back, the selection is the text itself.
  Keys({{Qt::Key_Home, Qt::ControlModifier},
        {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier}});
  Keys({{Qt::Key_C, Qt::ControlModifier}});
  EXPECT_EQ(QApplication::clipboard()->text(), memo_.toPlainText());
}

TEST_F(MemoEditTest, ALongLogIsEditedAtItsStartAndScrolledToBothEnds) {
  const QString line = QStringLiteral("Создан 7: Северная 01.03.2024\n");
  for (int i = 0; i < 200'000; ++i)
    memo_.AppendText(line);
  memo_.AppendText(u"last");
  memo_.ShowEnd();
  EXPECT_EQ(memo_.LineCount(), 200'001);
  QScrollBar* bar = memo_.verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_FALSE(memo_.CaretRect().isEmpty());

  // Typing at the very start moves every line after it.
  Keys({{Qt::Key_Home, Qt::ControlModifier}});
  EXPECT_EQ(bar->value(), 0);
  QTest::keyClicks(&memo_, QStringLiteral("note"));
  Keys({{Qt::Key_Return}});
  EXPECT_EQ(memo_.LineCount(), 200'002);
  EXPECT_TRUE(memo_.toPlainText().startsWith(QStringLiteral("note\nСоздан")));
  Keys({{Qt::Key_Down}, {Qt::Key_Home}});
  EXPECT_EQ(memo_.CaretPosition(), 5 + line.size());
  Keys({{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home}});
  EXPECT_EQ(memo_.CaretPosition(), memo_.toPlainText().size() - 4);
  EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace
}  // namespace ern::test
