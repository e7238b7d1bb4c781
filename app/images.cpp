#include "app/images.h"

#include <QImage>
#include <QPixmap>

// The resources live in a static library: naming them here makes every program that links the
// window take them along.
static void InitImages() {
  static const bool done = [] {
    Q_INIT_RESOURCE(images);
    return true;
  }();
  (void)done;
}

namespace ern {

namespace {

constexpr int kGlyphSize = 18;

}  // namespace

QIcon ProgramIcon() {
  InitImages();
  return QIcon(QStringLiteral(":/ern/ern-icon.png"));
}

QIcon GlyphIcon(const QString& resource) {
  InitImages();
  QImage glyph = QImage(resource).convertToFormat(QImage::Format_ARGB32);
  const QRgb ground = glyph.pixel(0, glyph.height() - 1);
  for (int y = 0; y < glyph.height(); ++y) {
    for (int x = 0; x < glyph.width(); ++x) {
      if (glyph.pixel(x, y) == ground)
        glyph.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
  }
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(glyph.copy(0, 0, kGlyphSize, kGlyphSize)), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(glyph.copy(kGlyphSize, 0, kGlyphSize, kGlyphSize)),
                 QIcon::Disabled);
  return icon;
}

}  // namespace ern
