// Memo1 as the user edits it: keys, clicks and the clipboard change the text and move the caret
// as in a text box, and the line index under the text stays right (checked through the caret,
// which finds each line's start by it).
#include "app/memo_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/app/memo_support.h"

namespace ern::test {
namespace {

// A key with its modifiers.
struct Press {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

class MemoEditTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ShowMemo(memo_, TMemoShown::Focused)); }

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

// A mouse event on the viewport as the window system sends it.
void SendMouse(TMemoEdit& memo, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, memo.viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(memo.viewport(), &event);
}

TEST_F(MemoEditTest, ADragBeyondTheBottomOrTheTopScrollsOnAndSelects) {
  QString text;
  for (int i = 0; i < 60; ++i)
    text += QStringLiteral("Заменен %1: Северная 01.03.2024\n").arg(i);
  memo_.setPlainText(text);
  const QScrollBar* bar = memo_.verticalScrollBar();
  const QPoint first_row(20, 3);
  const qsizetype pressed = memo_.PositionAt(first_row);
  SendMouse(memo_, QEvent::MouseButtonPress, first_row, Qt::LeftButton, Qt::LeftButton);
  const QPoint below(20, memo_.viewport()->height() + 10);
  SendMouse(memo_, QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
  // It goes on scrolling while the mouse stands there.
  const int after_move = bar->value();
  EXPECT_GT(after_move, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() >= after_move + 3; }, 3000));
  // The selection runs from the press to the row at the bottom, in view.
  EXPECT_EQ(memo_.SelectionStart(), pressed);
  EXPECT_FALSE(memo_.CaretRect().isEmpty());
  EXPECT_GT(memo_.CaretPosition(), memo_.PositionAt(QPoint(0, 3)));
  // Back inside, it stops.
  SendMouse(memo_, QEvent::MouseMove, QPoint(20, 20), Qt::NoButton, Qt::LeftButton);
  const int inside = bar->value();
  QTest::qWait(350);
  EXPECT_EQ(bar->value(), inside);
  // Above the top it scrolls back up, to the first row, where the caret follows the mouse.
  SendMouse(memo_, QEvent::MouseMove, QPoint(60, -10), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 10000));
  SendMouse(memo_, QEvent::MouseButtonRelease, QPoint(60, -10), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(memo_.SelectionStart(), pressed);
  EXPECT_EQ(memo_.CaretPosition(), memo_.PositionAt(QPoint(60, 3)));
  EXPECT_GT(memo_.CaretPosition(), pressed);
  // Released, nothing scrolls on.
  SendMouse(memo_, QEvent::MouseMove, below, Qt::NoButton, Qt::NoButton);
  QTest::qWait(250);
  EXPECT_EQ(bar->value(), 0);
}

// The X11 selection: only where the display has one (ctest runs these on the xcb platform under
// Xvfb as X11SelectionTest/xcb).
class X11SelectionTest : public MemoEditTest {
 protected:
  void SetUp() override {
    if (!QGuiApplication::clipboard()->supportsSelection())
      GTEST_SKIP() << "no X11 selection on the " << Utf8(QGuiApplication::platformName())
                   << " platform";
    // No window manager under Xvfb makes the box the active window: shown is enough here.
    ASSERT_TRUE(ShowMemo(memo_, TMemoShown::Exposed));
    QGuiApplication::clipboard()->setText(QStringLiteral("clipboard"));
    QGuiApplication::clipboard()->setText(QString(), QClipboard::Selection);
  }
  static QString Selection() { return QGuiApplication::clipboard()->text(QClipboard::Selection); }
  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
};

TEST_F(X11SelectionTest, SelectingTextMakesItTheSelection) {
  memo_.setPlainText(QStringLiteral("Создан 0: Северная\nЗаменен 1: Озерная"));
  memo_.SetCaretPosition(0);
  Keys({{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}});
  EXPECT_EQ(Utf8(Selection()), "Со");
  Keys({{Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier}});
  EXPECT_EQ(Utf8(Selection()), "Создан ");
  // By the mouse: a double click, a drag.
  memo_.SetCaretPosition(12);
  const QPoint word = memo_.CaretRect().center();
  QTest::mouseDClick(memo_.viewport(), Qt::LeftButton, {}, word);
  EXPECT_EQ(Utf8(Selection()), "Северная");
  memo_.SetCaretPosition(0);
  const QPoint from = memo_.CaretRect().center() + QPoint(1, 0);
  memo_.SetCaretPosition(6);
  const QPoint to = memo_.CaretRect().center();
  QTest::mouseClick(memo_.viewport(), Qt::LeftButton, {}, QPoint(200, 30));
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  SendMouse(memo_, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(memo_, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  SendMouse(memo_, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Utf8(Selection()), "Создан");
  Keys({{Qt::Key_A, Qt::ControlModifier}});
  EXPECT_EQ(Selection(), memo_.toPlainText());
  // The clipboard is the user's: selecting leaves it alone.
  EXPECT_EQ(Utf8(Clipboard()), "clipboard");
}

TEST_F(X11SelectionTest, AMiddleClickPastesTheSelectionWhereItIs) {
  memo_.setPlainText(QStringLiteral("Создан 0: Северная\nЗаменен 1: Озерная"));
  QGuiApplication::clipboard()->setText(QStringLiteral("АТС\r\n31150 "), QClipboard::Selection);
  memo_.SetCaretPosition(10);
  const QPoint at = memo_.CaretRect().center() + QPoint(1, 0);
  memo_.SetSelection(0, 3);
  QTest::mouseClick(memo_.viewport(), Qt::MiddleButton, {}, at);
  EXPECT_EQ(Utf8(memo_.toPlainText()), "Создан 0: АТС\n31150 Северная\nЗаменен 1: Озерная");
  EXPECT_EQ(memo_.CaretPosition(), 10 + 10);
  EXPECT_FALSE(memo_.HasSelection());
  Keys({{Qt::Key_Z, Qt::ControlModifier}});
  EXPECT_EQ(Utf8(memo_.toPlainText()), "Создан 0: Северная\nЗаменен 1: Озерная");
  // Text selected in the box itself goes where the middle button is pressed.
  memo_.SetCaretPosition(0);
  Keys({{Qt::Key_End, Qt::ShiftModifier}});
  memo_.SetCaretPosition(memo_.toPlainText().size());
  const QPoint end = memo_.CaretRect().center();
  QTest::mouseClick(memo_.viewport(), Qt::MiddleButton, {}, end);
  EXPECT_EQ(Utf8(memo_.toPlainText()), "Создан 0: Северная\nЗаменен 1: ОзернаяСоздан 0: Северная");
  EXPECT_EQ(Utf8(Clipboard()), "clipboard");
}

}  // namespace
}  // namespace ern::test
