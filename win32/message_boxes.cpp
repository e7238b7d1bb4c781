/*
 * Turns a box description into one blocking MessageBoxW call.
 */
#include "win32/message_boxes.h"

#include <string>

#include "win32/wide_text.h"

namespace ern::win32 {

void ShowMessageBox(HWND owner, const ui::TMessageBox& box) {
  UINT style = MB_OK | MB_SETFOREGROUND;
  style |= box.Icon == ui::TBoxIcon::Information ? MB_ICONINFORMATION : MB_ICONSTOP;
  // A hidden owner counts as none; MB_TASKMODAL then disables the thread's top-level windows,
  // which a box without an owner would leave usable.
  if (owner == nullptr || !IsWindowVisible(owner)) {
    owner = nullptr;
    style |= MB_TASKMODAL;
  }
  const std::wstring text = WideText(box.Text);
  const std::wstring caption = WideText(box.Caption);
  MessageBoxW(owner, text.c_str(), caption.c_str(), style);
}

}  // namespace ern::win32
