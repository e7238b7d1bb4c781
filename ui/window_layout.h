// The main window's layout, made for 96 dots per inch: the client area, each control's place, the
// tab order, the font and the glyphs.
#pragma once

#include <array>
#include <string_view>

#include "sorting/sort_modes.h"

namespace ern::ui {

// The controls of TMainForm, in the order of its fields.
enum class TControl { PlayBitBtn, CloseBitBtn, Bevel1, ModeRadioGroup, Memo1 };

// A control's rectangle in client coordinates, in pixels.
struct TPlace {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TPlace&, const TPlace&) = default;
};

// The fixed client area; Bevel1 covers it exactly.
inline constexpr int kClientWidth = 297;
inline constexpr int kClientHeight = 177;

constexpr TPlace PlaceOf(TControl control) {
  switch (control) {
    case TControl::PlayBitBtn:
      return {8, 144, 137, 25};
    case TControl::CloseBitBtn:
      return {152, 144, 137, 25};
    case TControl::Bevel1:
      return {0, 0, kClientWidth, kClientHeight};
    case TControl::ModeRadioGroup:
      return {8, 8, 281, 73};
    case TControl::Memo1:
      return {8, 88, 281, 49};
  }
  return {};
}

// Tab order 0 to 3; Bevel1 takes no focus. The mode group has the focus when the window opens.
inline constexpr std::array<TControl, 4> kTabOrder = {TControl::ModeRadioGroup, TControl::Memo1,
                                                      TControl::PlayBitBtn, TControl::CloseBitBtn};

// The items of ModeRadioGroup, one for each sort mode (sorting/sort_modes.h), in the order of
// their SortMode values; the item of kInitialSortMode (by both) is checked when the window opens.
inline constexpr int kModeItemCount = kSortModeCount;
inline constexpr int kInitialModeItem = kInitialSortMode;

// Item index of ModeRadioGroup, in one column: below the caption's line (line_height: the full
// height of the window's font), the room left split evenly among the items, the odd pixels shared
// above and below. group: the group's place, in the coordinates that the item's place is wanted
// in; scaled: the face's pixels for pixels of this layout (none where the toolkit scales itself).
template <class TScaled>
constexpr TPlace ModeItemPlace(const TPlace& group, int line_height, int index, TScaled scaled) {
  const int room = group.Height - line_height - scaled(5);
  const int item_height = room / kModeItemCount;
  const int top = line_height + 1 + room % kModeItemCount / 2;
  return {group.Left + scaled(8), group.Top + top + index * item_height, group.Width - scaled(10),
          item_height};
}
constexpr TPlace ModeItemPlace(const TPlace& group, int line_height, int index) {
  return ModeItemPlace(group, line_height, index, [](int pixels) { return pixels; });
}

// The font of the window and of all its controls: "MS Sans Serif", 8 points at 96 dots per inch,
// a character height of 11 pixels (a cell of 13 with the internal leading), regular.
inline constexpr std::string_view kFontFamily = "MS Sans Serif";
inline constexpr int kFontPoints = 8;
inline constexpr int kFontCharHeight = 11;
inline constexpr int kFontCellHeight = 13;
inline constexpr int kLayoutDotsPerInch = 96;

// A button's glyph: two images of 18 x 18 side by side (normal, greyed), the colour of the
// bottom-left pixel transparent, 4 pixels left of the caption, the pair centred on the button.
inline constexpr int kGlyphSize = 18;
inline constexpr int kGlyphSpacing = 4;

}  // namespace ern::ui
