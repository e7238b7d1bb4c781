// Where the controls stand: the window table's pixels for 96 dots per inch, scaled to the
// screen's.
#pragma once

#include <windows.h>

namespace ern::win32 {

struct TBox {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// At 96 dots per inch.
inline constexpr TBox kClientBox{0, 0, 297, 177};
inline constexpr TBox kBevelBox{0, 0, 297, 177};
inline constexpr TBox kModeGroupBox{8, 8, 281, 73};
inline constexpr TBox kMemoBox{8, 88, 281, 49};
inline constexpr TBox kPlayBox{8, 144, 137, 25};
inline constexpr TBox kCloseBox{152, 144, 137, 25};
inline constexpr int kModeItems = 3;

// Pixels of the 96-dpi layout at the given dots per inch.
inline int Scaled(int pixels, int dpi) {
  return MulDiv(pixels, dpi, 96);
}
inline TBox Scaled(const TBox& box, int dpi) {
  return {Scaled(box.Left, dpi), Scaled(box.Top, dpi), Scaled(box.Width, dpi),
          Scaled(box.Height, dpi)};
}

// Item index of the mode group (group: its scaled box) in client coordinates, laid out in one
// column as a radio group does: below the caption's line (line_height, the font's full height),
// the room left split evenly among the items.
inline TBox ModeItemBox(const TBox& group, int line_height, int index, int dpi) {
  const int room = group.Height - line_height - Scaled(5, dpi);
  const int item_height = room / kModeItems;
  const int top = line_height + 1 + room % kModeItems / 2;
  return {group.Left + Scaled(8, dpi), group.Top + top + index * item_height,
          group.Width - Scaled(10, dpi), item_height};
}

// The dots per inch of the screen, for which the window lays itself out.
inline int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace ern::win32
