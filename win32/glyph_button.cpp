/*
 * Paints owner-drawn buttons and adapts them to the dialog manager. TGlyph builds its mask once,
 * when it is loaded, and uses it at each drawing to leave the ground untouched. DrawGlyphButton
 * repaints the whole item from the state it is given and keeps nothing between calls. The subclass
 * procedure paints nothing itself: it only asks for repaints and passes focus changes to the
 * parent.
 */
#include "win32/glyph_button.h"

// After windows.h, which it needs.
#include <commctrl.h>

#include <string>

namespace ern::win32 {

namespace {

constexpr UINT_PTR kDialogButtonSubclass = 1;

LRESULT CALLBACK DialogButtonProc(HWND button, UINT message, WPARAM wparam, LPARAM lparam,
                                  UINT_PTR id, DWORD_PTR /*data*/) {
  switch (message) {
    case BM_SETSTYLE:
      // The dialog manager marks the default button this way; the drawing shows it instead.
      InvalidateRect(button, nullptr, FALSE);
      // Not passed on: the button types share the same style bits, so a push-button style would
      // replace BS_OWNERDRAW and end the WM_DRAWITEM messages.
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The button handles the change first, so the parent is told once that is done.
      const LRESULT result = DefSubclassProc(button, message, wparam, lparam);
      SendMessageW(GetParent(button), kFocusChanged, 0, reinterpret_cast<LPARAM>(button));
      return result;
    }
    case WM_NCDESTROY:
      // The subclass must be removed before the window is gone; the message still goes on down the
      // chain below.
      RemoveWindowSubclass(button, DialogButtonProc, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(button, message, wparam, lparam);
}

std::wstring Caption(HWND button) {
  // One character more for the terminator, which the count returned by GetWindowTextW leaves out:
  // a caption of 2 gets a buffer of 3 and is cut back to 2.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(button)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(button, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

// When the bitmap does not load, side_ stays 0 and there is no mask: Size() is 0 and Draw does
// nothing. A scale below 1 counts as 1.
TGlyph::TGlyph(HINSTANCE module, int resource, int scale)
    : image_(static_cast<HBITMAP>(
          LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))),
      scale_(scale < 1 ? 1 : scale) {
  if (!image_)
    return;
  BITMAP info{};
  GetObjectW(image_.get(), sizeof(info), &info);
  // The height, since the width spans both images: a 32 x 16 bitmap has a side of 16.
  side_ = info.bmHeight;
  // The mask: a monochrome copy in which the ground's colour becomes 1 and every other colour 0.
  const TWindowDc screen;
  const TOwnedDc image_dc(CreateCompatibleDC(screen.get()));
  const TOwnedDc mask_dc(CreateCompatibleDC(screen.get()));
  mask_.reset(CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr));
  const TSelection image_in(image_dc.get(), image_.get());
  const TSelection mask_in(mask_dc.get(), mask_.get());
  // Copying colour to monochrome compares each pixel with the source DC's background colour, so
  // this must be set before the BitBlt.
  SetBkColor(image_dc.get(), GetPixel(image_dc.get(), 0, info.bmHeight - 1));
  BitBlt(mask_dc.get(), 0, 0, info.bmWidth, info.bmHeight, image_dc.get(), 0, 0, SRCCOPY);
}

void TGlyph::Draw(HDC dc, int x, int y, bool greyed) const {
  if (!image_)
    return;
  const TOwnedDc image_dc(CreateCompatibleDC(dc));
  const TOwnedDc mask_dc(CreateCompatibleDC(dc));
  const TSelection image_in(image_dc.get(), image_.get());
  const TSelection mask_in(mask_dc.get(), mask_.get());
  // The mask covers both images, so the same offset serves image and mask: with a side of 16 the
  // greyed one starts at 16.
  const int from = greyed ? side_ : 0;
  const int size = Size();
  // dst ^ image, then the glyph's pixels cleared by the mask, then ^ image again: the ground
  // keeps what was there, the glyph's pixels take the image's colours. A monochrome source
  // paints its 1 bits in the background colour: white keeps, black clears.
  const COLORREF old_back = SetBkColor(dc, RGB(255, 255, 255));
  const COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
  // Pixels are repeated, not blended; blended ones would no longer match the mask at the glyph's
  // edges.
  SetStretchBltMode(dc, COLORONCOLOR);
  // For example, screen 5A and image 0F (hex) give 55. On the ground the mask keeps 55 and the
  // last step restores 5A; on the glyph it clears to 0 and the last step leaves 0F.
  StretchBlt(dc, x, y, size, size, image_dc.get(), from, 0, side_, side_, SRCINVERT);
  StretchBlt(dc, x, y, size, size, mask_dc.get(), from, 0, side_, side_, SRCAND);
  StretchBlt(dc, x, y, size, size, image_dc.get(), from, 0, side_, side_, SRCINVERT);
  SetTextColor(dc, old_text);
  SetBkColor(dc, old_back);
}

void DrawGlyphButton(const DRAWITEMSTRUCT& item, const TGlyph& glyph, bool is_default,
                     int spacing) {
  HDC dc = item.hDC;
  RECT frame = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;

  // Covers the previous drawing entirely, the focus mark included, which is drawn by XOR and would
  // vanish if drawn twice.
  FillRect(dc, &frame, GetSysColorBrush(COLOR_BTNFACE));
  if (is_default) {
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&frame, -1, -1);
  }
  if (pressed) {
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH);
  }

  const std::wstring caption = Caption(item.hwndItem);
  SIZE text{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  // Centred in the whole item, not in the frame shrunk for the default outline, so the contents
  // stay put when the default mark moves.
  const RECT& whole = item.rcItem;
  const int shift = pressed ? 1 : 0;
  // With a width of 100, a glyph of 16, spacing 4 and text of 40, the pair takes 60 and starts at
  // 20, the caption at 40. While pressed, both move by 1.
  const int left =
      whole.left + (whole.right - whole.left - (glyph.Size() + spacing + text.cx)) / 2 + shift;
  const int middle = (whole.top + whole.bottom) / 2 + shift;
  glyph.Draw(dc, left, middle - glyph.Size() / 2, disabled);

  RECT text_box{left + glyph.Size() + spacing, middle - text.cy / 2, 0, 0};
  text_box.right = text_box.left + text.cx;
  text_box.bottom = text_box.top + text.cy;
  SetBkMode(dc, TRANSPARENT);
  // DT_NOPREFIX draws an ampersand as it stands, in keeping with the measured width, which counts
  // it as a character.
  const UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP;
  if (disabled) {
    // Engraved, as disabled captions are drawn: a highlight below and right of the shadow.
    RECT below = text_box;
    OffsetRect(&below, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &below, format);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  } else {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  }
  // Last, so that on a disabled button the shadow text lies over the highlight.
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text_box, format);

  // ODS_NOFOCUSRECT is set while Windows hides the keyboard cues.
  if (focused && (item.itemState & ODS_NOFOCUSRECT) == 0) {
    RECT mark = item.rcItem;
    InflateRect(&mark, -4, -4);
    DrawFocusRect(dc, &mark);
  }
}

void MakeDialogButton(HWND button) {
  SetWindowSubclass(button, DialogButtonProc, kDialogButtonSubclass, 0);
}

}  // namespace ern::win32
