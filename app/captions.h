// The window's own texts, as the user sees them (UTF-8 source, shown through QString).
#pragma once

#include <QString>

namespace ern {

// The application title: the main window's caption and the caption of the error box.
inline QString AppTitle() {
  return QStringLiteral("ЭРН - Обработка отчетов ВЕЛТ");
}

inline QString ModeGroupCaption() {
  return QStringLiteral(" Упорядочить разговоры в отчетах ");
}

// The items of the mode group; the index of the checked one is the sort mode.
inline QString ModeItemText(int index) {
  switch (index) {
    case 0:
      return QStringLiteral(" по наименованию пункта установки АТС ");
    case 1:
      return QStringLiteral(" по дате разговора ");
    default:
      return QStringLiteral(" по обоим параметрам ");
  }
}

inline QString PlayCaption() {
  return QStringLiteral(" Обработка ");
}
inline QString CloseCaption() {
  return QStringLiteral(" Выход ");
}

inline QString DoneText() {
  return QStringLiteral("Выполнено");
}
inline QString DoneCaption() {
  return QStringLiteral("ЭРН");
}

}  // namespace ern
