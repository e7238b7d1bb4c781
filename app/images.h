// The images built into the program: its icon and the glyphs of the two buttons.
#pragma once

#include <QIcon>
#include <QString>

namespace ern {

// The 64 x 64 icon of the program.
QIcon ProgramIcon();

// A glyph of 36 x 18 pixels: two images of 18 x 18 side by side, the normal one at the left and
// the greyed one at the right, shown while the button is disabled. The colour of the bottom-left
// pixel is the ground and becomes transparent.
QIcon GlyphIcon(const QString& resource);

}  // namespace ern
