#include "app/memo_context_menu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QString>
#include <functional>

#include "app/memo_edit.h"

namespace ern {

namespace {

// One item: its text with the letter that picks it, the shortcut that the box itself takes for it,
// what it does, and whether it can be done now.
void AddItem(QMenu& menu, const QString& text, QKeySequence::StandardKey key,
             std::function<void()> action, bool enabled) {
  QAction* item = menu.addAction(text);
  item->setShortcut(key);
  // Only shown here: the box takes the keys itself, and the menu's own would act only while it
  // stands open.
  item->setShortcutContext(Qt::WidgetShortcut);
  item->setShortcutVisibleInContextMenu(true);
  item->setEnabled(enabled);
  QObject::connect(item, &QAction::triggered, &menu, std::move(action));
}

}  // namespace

QMenu* MakeMemoContextMenu(TMemoEdit& memo) {
  auto* menu = new QMenu(&memo);
  menu->setObjectName(QStringLiteral("MemoContextMenu"));
  TMemoEdit* edit = &memo;
  const bool selection = memo.HasSelection();
  const qsizetype length = memo.toPlainText().size();
  AddItem(
      *menu, QStringLiteral("&Отменить"), QKeySequence::Undo, [edit] { edit->Undo(); },
      memo.CanUndo());
  AddItem(
      *menu, QStringLiteral("&Повторить"), QKeySequence::Redo, [edit] { edit->Redo(); },
      memo.CanRedo());
  menu->addSeparator();
  AddItem(
      *menu, QStringLiteral("&Вырезать"), QKeySequence::Cut, [edit] { edit->Cut(); }, selection);
  AddItem(
      *menu, QStringLiteral("&Копировать"), QKeySequence::Copy, [edit] { edit->Copy(); },
      selection);
  AddItem(
      *menu, QStringLiteral("Вст&авить"), QKeySequence::Paste, [edit] { edit->Paste(); },
      !QGuiApplication::clipboard()->text().isEmpty());
  AddItem(
      *menu, QStringLiteral("&Удалить"), QKeySequence::Delete, [edit] { edit->DeleteSelection(); },
      selection);
  menu->addSeparator();
  AddItem(
      *menu, QStringLiteral("Выделить в&се"), QKeySequence::SelectAll,
      [edit] { edit->SelectAll(); },
      length > 0 && memo.SelectionEnd() - memo.SelectionStart() < length);
  return menu;
}

}  // namespace ern
