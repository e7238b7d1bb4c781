// The window's font: "MS Sans Serif" at 8 points for 96 dots per inch, or the closest font at
// hand where that one is missing.
#pragma once

#include <QFont>
#include <QString>

namespace ern {

// Where Debian's fonts-wine puts its "MS Sans Serif".
inline constexpr const char* kMsSansSerifFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";

// "MS Sans Serif" from font_file with a pixel size of 13 (its 8-point strike: a character height
// of 11 pixels plus 2 of internal leading); where the file is missing or unusable, Windows' own
// "MS Sans Serif" on Windows, or else DejaVu Sans (Microsoft Sans Serif on Windows) at 11 pixels,
// which takes about the same room.
//
// On a scaled display (a device pixel ratio other than 1, as QT_SCALE_FACTOR makes it) no bitmap
// strike fits: Qt would draw the 13-pixel strike at scaled positions, a letter here and a gap
// there. There the stand-in is taken, whose outlines Qt draws at the scaled size.
QFont WindowFont(const QString& font_file = QString::fromUtf8(kMsSansSerifFile),
                 qreal device_pixel_ratio = 1);

}  // namespace ern
