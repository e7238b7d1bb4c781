#include "app/window_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace ern {

QFont WindowFont(const QString& font_file) {
  if (!font_file.isEmpty() && QFile::exists(font_file)) {
    const int id = QFontDatabase::addApplicationFont(font_file);
    const QStringList families =
        id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (!families.isEmpty()) {
      QFont font(families.first());
      font.setPixelSize(13);
      return font;
    }
  }
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

}  // namespace ern
