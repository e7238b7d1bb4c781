// Where the controls stand on Windows: the window's layout (ui/window_layout.h), made for 96 dots
// per inch, scaled to the screen's.
#pragma once

#include <windows.h>

#include "ui/window_layout.h"
#include "win32/owned.h"

namespace ern::win32 {

// Pixels of the 96-dpi layout at the given dots per inch.
inline int Scaled(int pixels, int dpi) {
  return MulDiv(pixels, dpi, ui::kLayoutDotsPerInch);
}
inline ui::TPlace Scaled(const ui::TPlace& place, int dpi) {
  return {Scaled(place.Left, dpi), Scaled(place.Top, dpi), Scaled(place.Width, dpi),
          Scaled(place.Height, dpi)};
}

// Item index of the mode group (group: its scaled place) in client coordinates, as the layout
// places it (ui::ModeItemPlace), its margins scaled to the screen's dots per inch.
inline ui::TPlace ModeItemPlace(const ui::TPlace& group, int line_height, int index, int dpi) {
  return ui::ModeItemPlace(group, line_height, index,
                           [dpi](int pixels) { return Scaled(pixels, dpi); });
}

// The dots per inch of the screen, for which the window lays itself out (the program declares
// itself aware of the system's setting: Windows does not stretch it).
inline int ScreenDpi() {
  const int dpi = GetDeviceCaps(TWindowDc().get(), LOGPIXELSY);
  return dpi > 0 ? dpi : ui::kLayoutDotsPerInch;
}

}  // namespace ern::win32
