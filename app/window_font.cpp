#include "app/window_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace ern {

namespace {

// The family that a font file brings, registered with the application once; empty where the
// file is missing or holds no usable font.
QString FamilyOfFile(const QString& font_file) {
  static QHash<QString, QString> families;
  if (const auto known = families.constFind(font_file); known != families.constEnd())
    return *known;
  QString family;
  if (!font_file.isEmpty() && QFile::exists(font_file)) {
    const int id = QFontDatabase::addApplicationFont(font_file);
    const QStringList found = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (!found.isEmpty())
      family = found.first();
  }
  families.insert(font_file, family);
  return family;
}

}  // namespace

QFont WindowFont(const QString& font_file) {
  const QString family = FamilyOfFile(font_file);
  if (!family.isEmpty()) {
    QFont font(family);
    font.setPixelSize(13);
    return font;
  }
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

}  // namespace ern
