#include "app/window_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

#include "ui/window_layout.h"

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

// Windows' own "MS Sans Serif", where the font file is not there. Elsewhere only the file
// counts: a family of that name on Linux may be any substitute.
QString SystemFamily() {
#ifdef Q_OS_WIN
  const QString windows_own =
      QString::fromLatin1(ui::kFontFamily.data(), static_cast<qsizetype>(ui::kFontFamily.size()));
  if (QFontDatabase::hasFamily(windows_own))
    return windows_own;
#endif
  return QString();
}

}  // namespace

QFont WindowFont(const QString& font_file, qreal device_pixel_ratio) {
  QString family;
  if (device_pixel_ratio == 1) {
    family = FamilyOfFile(font_file);
    if (family.isEmpty())
      family = SystemFamily();
  }
  if (!family.isEmpty()) {
    QFont font(family);
    font.setPixelSize(ui::kFontCellHeight);
    return font;
  }
#ifdef Q_OS_WIN
  // Its TrueType cousin, where the bitmap font is not offered (DirectWrite has no bitmap fonts).
  QFont font(QStringLiteral("Microsoft Sans Serif"));
#else
  QFont font(QStringLiteral("DejaVu Sans"));
#endif
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(ui::kFontCharHeight);
  return font;
}

}  // namespace ern
