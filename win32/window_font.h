// The window's font: "MS Sans Serif" at 8 points, or an outline font of the same size where no
// bitmap strike of that font fits the screen's dots per inch.
#pragma once

#include <windows.h>

#include "win32/owned.h"

namespace ern::win32 {

// The character height of 8 points at the given dots per inch (11 pixels at 96).
int CharacterHeight(int dpi);

// "MS Sans Serif" with the character height of 8 points, where the font offers a strike of just
// that height (13 pixels with internal leading at 96 dots per inch, 20 at 144); else "Microsoft
// Sans Serif", which has outlines, at that height.
TOwnedFont CreateWindowFont(int dpi);

// The height of a line of the font, internal leading included (tmHeight).
int LineHeight(HFONT font);

}  // namespace ern::win32
