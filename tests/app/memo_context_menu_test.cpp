// Memo1's context menu: the items of a text box in Russian, their shortcuts shown, each enabled as
// the text allows, and each doing what it says; opened by the right button and by the menu key.
#include "app/memo_context_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/memo_edit.h"
#include "tests/app/app_support.h"
#include "tests/app/memo_support.h"

namespace ern::test {
namespace {

// Each item as "text|shortcut|on" (or "off"); a separator as "-".
std::vector<std::string> Items(const QMenu& menu) {
  std::vector<std::string> items;
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator()) {
      items.push_back("-");
      continue;
    }
    // Qt can hide shortcuts in context menus depending on the platform and style, so each action
    // has to ask for it explicitly.
    EXPECT_TRUE(action->isShortcutVisibleInContextMenu()) << Utf8(action->text());
    items.push_back(Utf8(action->text()) + "|" +
                    Utf8(action->shortcut().toString(QKeySequence::PortableText)) + "|" +
                    (action->isEnabled() ? "on" : "off"));
  }
  return items;
}

// The text must match with its "&" mnemonic mark, since action texts keep it.
QAction* Item(const QMenu& menu, const char* text) {
  for (QAction* action : menu.actions()) {
    if (Utf8(action->text()) == text)
      return action;
  }
  ADD_FAILURE() << "no item " << text;
  return nullptr;
}

class MemoContextMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ShowMemo(memo_, TMemoShown::Focused));
    // The clipboard is shared by the whole process; text left by an earlier test would enable the
    // paste item.
    QApplication::clipboard()->clear();
  }

  // The menu as the box opens it for the given reason.
  QMenu* Open(QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse) {
    const QPoint at(40, 10);
    QContextMenuEvent event(reason, at, memo_.viewport()->mapToGlobal(at));
    QApplication::sendEvent(memo_.viewport(), &event);
    // The menu is found as a named child of the memo. It deletes itself once closed, so the
    // returned pointer must not be used after close.
    QMenu* menu = memo_.findChild<QMenu*>(QStringLiteral("MemoContextMenu"));
    EXPECT_NE(menu, nullptr);
    if (menu != nullptr) {
      EXPECT_TRUE(menu->isVisible());
      EXPECT_TRUE(menu->testAttribute(Qt::WA_DeleteOnClose));
    }
    return menu;
  }

  TMemoEdit memo_;
};

TEST_F(MemoContextMenuTest, ItemsInRussianWithTheirShortcutsEnabledAsTheTextAllows) {
  // The redo shortcut differs between platforms, so it is asked from Qt rather than written out.
  const std::string redo = Utf8(QKeySequence(QKeySequence::Redo).toString());
  // An empty box and an empty clipboard: nothing to do.
  std::unique_ptr<QMenu> menu(MakeMemoContextMenu(memo_));
  EXPECT_EQ(Items(*menu),
            (std::vector<std::string>{"&Отменить|Ctrl+Z|off", "&Повторить|" + redo + "|off", "-",
                                      "&Вырезать|Ctrl+X|off", "&Копировать|Ctrl+C|off",
                                      "Вст&авить|Ctrl+V|off", "&Удалить|Del|off", "-",
                                      "Выделить в&се|Ctrl+A|off"}));

  // Typed text, a part of it selected, something on the clipboard.
  QTest::keyClicks(&memo_, QStringLiteral("north"));
  // The typing gives undo a step, the selection enables cut, copy and delete, and the clipboard
  // text enables paste.
  memo_.SetSelection(0, 3);
  QApplication::clipboard()->setText(QStringLiteral("x"));
  menu.reset(MakeMemoContextMenu(memo_));
  EXPECT_EQ(Items(*menu), (std::vector<std::string>{
                              "&Отменить|Ctrl+Z|on", "&Повторить|" + redo + "|off", "-",
                              "&Вырезать|Ctrl+X|on", "&Копировать|Ctrl+C|on", "Вст&авить|Ctrl+V|on",
                              "&Удалить|Del|on", "-", "Выделить в&се|Ctrl+A|on"}));

  // Undone: redo can; nothing selected; and all of it selected leaves nothing to select.
  memo_.Undo();
  // The new text "ab" gets a "c" typed and undone, which leaves one step to redo. With all of "ab"
  // selected, "select all" has nothing left to do. Separators count in the list, so the last item
  // has index 8.
  memo_.setPlainText(QStringLiteral("ab"));
  QTest::keyClicks(&memo_, QStringLiteral("c"));
  memo_.Undo();
  memo_.SelectAll();
  menu.reset(MakeMemoContextMenu(memo_));
  const std::vector<std::string> items = Items(*menu);
  EXPECT_EQ(items[1], "&Повторить|" + redo + "|on");
  EXPECT_EQ(items[8], "Выделить в&се|Ctrl+A|off");
}

TEST_F(MemoContextMenuTest, EachItemDoesWhatItSays) {
  memo_.setPlainText(QStringLiteral("Создан 0: Северная"));
  // 0-7 takes in the space after "Создан", which is why the clipboard text ends with one.
  memo_.SetSelection(0, 7);
  QMenu* menu = Open();
  ASSERT_NE(menu, nullptr);
  Item(*menu, "&Вырезать")->trigger();
  EXPECT_EQ(Utf8(memo_.toPlainText()), "0: Северная");
  EXPECT_EQ(Utf8(QApplication::clipboard()->text()), "Создан ");
  menu->close();
  // Deletion on close is deferred to the event loop, and none runs here, so the pending delete is
  // carried out by hand.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(memo_.findChild<QMenu*>(), nullptr);  // it goes once closed

  // Makes a fresh menu for each item, so that its enabled state is that of the current text. The
  // menu is never shown or closed, so unique_ptr deletes it. A failed ASSERT leaves only the
  // lambda; the test goes on with the next step.
  const auto trigger = [&](const char* text) {
    std::unique_ptr<QMenu> opened(MakeMemoContextMenu(memo_));
    QAction* item = Item(*opened, text);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled()) << text;
    item->trigger();
  };
  memo_.SetCaretPosition(memo_.toPlainText().size());
  trigger("Вст&авить");
  EXPECT_EQ(Utf8(memo_.toPlainText()), "0: СевернаяСоздан ");
  trigger("&Отменить");
  EXPECT_EQ(Utf8(memo_.toPlainText()), "0: Северная");
  trigger("&Повторить");
  EXPECT_EQ(Utf8(memo_.toPlainText()), "0: СевернаяСоздан ");
  trigger("Выделить в&се");
  EXPECT_EQ(memo_.SelectedText(), memo_.toPlainText());
  // Emptied first, so that the text found afterwards can only come from the copy item.
  QApplication::clipboard()->clear();
  memo_.SetSelection(0, 3);
  trigger("&Копировать");
  EXPECT_EQ(Utf8(QApplication::clipboard()->text()), "0: ");
  // Copying leaves the selection in place, so the delete item removes the same three characters.
  // The clipboard still holds "0: " afterwards: deleting is not cutting.
  trigger("&Удалить");
  EXPECT_EQ(Utf8(memo_.toPlainText()), "СевернаяСоздан ");
  EXPECT_EQ(Utf8(QApplication::clipboard()->text()), "0: ");
}

TEST_F(MemoContextMenuTest, TheMenuKeyOpensItAtTheCaret) {
  memo_.setPlainText(QStringLiteral("first\nsecond line"));
  // Offset 10 is four letters into the second line, away from the corner of the box. Open sends
  // the point (40, 10) for the key as well, so a menu at the caret shows that this point was not
  // used.
  memo_.SetCaretPosition(10);
  QMenu* menu = Open(QContextMenuEvent::Keyboard);
  ASSERT_NE(menu, nullptr);
  const QPoint caret = memo_.viewport()->mapToGlobal(memo_.CaretRect().bottomLeft());
  // Allows two pixels in all, across and down, between the menu's corner and the bottom of the
  // caret.
  EXPECT_LE((menu->geometry().topLeft() - caret).manhattanLength(), 2);
  menu->close();
}

}  // namespace
}  // namespace ern::test
