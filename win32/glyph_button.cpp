#include "win32/glyph_button.h"

#include <string>

namespace ern::win32 {

namespace {

constexpr wchar_t kOldProc[] = L"ern.button.proc";

LRESULT CALLBACK DialogButtonProc(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto old = reinterpret_cast<WNDPROC>(GetPropW(button, kOldProc));
  switch (message) {
    case BM_SETSTYLE:
      // The dialog manager marks the default button this way; the drawing shows it instead.
      InvalidateRect(button, nullptr, FALSE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      const LRESULT result = CallWindowProcW(old, button, message, wparam, lparam);
      SendMessageW(GetParent(button), kFocusChanged, 0, reinterpret_cast<LPARAM>(button));
      return result;
    }
    case WM_NCDESTROY:
      RemovePropW(button, kOldProc);
      SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      break;
    default:
      break;
  }
  return CallWindowProcW(old, button, message, wparam, lparam);
}

std::wstring Caption(HWND button) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(button)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(button, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

TGlyph::TGlyph(HINSTANCE module, int resource, int scale) : scale_(scale < 1 ? 1 : scale) {
  image_ = static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (image_ == nullptr)
    return;
  BITMAP info{};
  GetObjectW(image_, sizeof(info), &info);
  side_ = info.bmHeight;
  // The mask: a monochrome copy in which the ground's colour becomes 1 and every other colour 0.
  HDC screen = GetDC(nullptr);
  HDC image_dc = CreateCompatibleDC(screen);
  HDC mask_dc = CreateCompatibleDC(screen);
  mask_ = CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
  HGDIOBJ old_image = SelectObject(image_dc, image_);
  HGDIOBJ old_mask = SelectObject(mask_dc, mask_);
  SetBkColor(image_dc, GetPixel(image_dc, 0, info.bmHeight - 1));
  BitBlt(mask_dc, 0, 0, info.bmWidth, info.bmHeight, image_dc, 0, 0, SRCCOPY);
  SelectObject(mask_dc, old_mask);
  SelectObject(image_dc, old_image);
  DeleteDC(mask_dc);
  DeleteDC(image_dc);
  ReleaseDC(nullptr, screen);
}

TGlyph::~TGlyph() {
  if (mask_ != nullptr)
    DeleteObject(mask_);
  if (image_ != nullptr)
    DeleteObject(image_);
}

void TGlyph::Draw(HDC dc, int x, int y, bool greyed) const {
  if (image_ == nullptr)
    return;
  HDC image_dc = CreateCompatibleDC(dc);
  HDC mask_dc = CreateCompatibleDC(dc);
  HGDIOBJ old_image = SelectObject(image_dc, image_);
  HGDIOBJ old_mask = SelectObject(mask_dc, mask_);
  const int from = greyed ? side_ : 0;
  const int size = Size();
  // dst ^ image, then the glyph's pixels cleared by the mask, then ^ image again: the ground
  // keeps what was there, the glyph's pixels take the image's colours. A monochrome source
  // paints its 1 bits in the background colour: white keeps, black clears.
  const COLORREF old_back = SetBkColor(dc, RGB(255, 255, 255));
  const COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, x, y, size, size, image_dc, from, 0, side_, side_, SRCINVERT);
  StretchBlt(dc, x, y, size, size, mask_dc, from, 0, side_, side_, SRCAND);
  StretchBlt(dc, x, y, size, size, image_dc, from, 0, side_, side_, SRCINVERT);
  SetTextColor(dc, old_text);
  SetBkColor(dc, old_back);
  SelectObject(mask_dc, old_mask);
  SelectObject(image_dc, old_image);
  DeleteDC(mask_dc);
  DeleteDC(image_dc);
}

void DrawGlyphButton(const DRAWITEMSTRUCT& item, const TGlyph& glyph, bool is_default,
                     int spacing) {
  HDC dc = item.hDC;
  RECT frame = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;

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
  const RECT& whole = item.rcItem;
  const int shift = pressed ? 1 : 0;
  const int left =
      whole.left + (whole.right - whole.left - (glyph.Size() + spacing + text.cx)) / 2 + shift;
  const int middle = (whole.top + whole.bottom) / 2 + shift;
  glyph.Draw(dc, left, middle - glyph.Size() / 2, disabled);

  RECT text_box{left + glyph.Size() + spacing, middle - text.cy / 2, 0, 0};
  text_box.right = text_box.left + text.cx;
  text_box.bottom = text_box.top + text.cy;
  SetBkMode(dc, TRANSPARENT);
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
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text_box, format);

  if (focused && (item.itemState & ODS_NOFOCUSRECT) == 0) {
    RECT mark = item.rcItem;
    InflateRect(&mark, -4, -4);
    DrawFocusRect(dc, &mark);
  }
}

void MakeDialogButton(HWND button) {
  const LONG_PTR old = GetWindowLongPtrW(button, GWLP_WNDPROC);
  SetPropW(button, kOldProc, reinterpret_cast<HANDLE>(old));
  SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DialogButtonProc));
}

}  // namespace ern::win32
