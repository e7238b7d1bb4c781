// The window's two bitmap buttons: owner-drawn push buttons with a glyph left of the caption.
#pragma once

#include <windows.h>

#include "win32/owned.h"

namespace ern::win32 {

// A glyph: a bitmap of two square images side by side, the normal one at the left and the greyed
// one at the right. The colour of its bottom-left pixel is the ground and is not drawn.
class TGlyph {
 public:
  // The bitmap resource of the module; each pixel drawn as scale x scale pixels.
  TGlyph(HINSTANCE module, int resource, int scale);

  bool Loaded() const { return static_cast<bool>(image_); }
  // The side of one image as drawn.
  int Size() const { return side_ * scale_; }
  // Draws the normal or the greyed image with its top-left corner at x, y.
  void Draw(HDC dc, int x, int y, bool greyed) const;

 private:
  TOwnedBitmap image_;
  TOwnedBitmap mask_;  // 1 where the ground is
  int side_ = 0;
  int scale_ = 1;
};

// Draws an owner-drawn button as a bitmap button: the raised frame (sunken while pressed), a dark
// outline when it is the button that Enter presses, the glyph and the caption centred together
// with spacing pixels between them (greyed while disabled), the focus mark while it has the
// focus.
void DrawGlyphButton(const DRAWITEMSTRUCT& item, const TGlyph& glyph, bool is_default, int spacing);

// Lets an owner-drawn button stand among the dialog keys' controls: it keeps its owner drawing
// when the dialog manager sets a push-button style on it, and its parent is told whenever it
// gains or loses the focus (kFocusChanged), since the default button's mark moves with the
// focus. A subclass of the button (comctl32's), which goes with the button.
void MakeDialogButton(HWND button);

// Sent to the parent of such a button when the focus came to it or left it.
inline constexpr UINT kFocusChanged = WM_APP + 1;

}  // namespace ern::win32
