#include "win32/message_boxes.h"

namespace ern::win32 {

void ShowBox(HWND owner, TBoxIcon icon, const std::wstring& caption, const std::wstring& text) {
  UINT style = MB_OK | MB_SETFOREGROUND;
  style |= icon == TBoxIcon::Information ? MB_ICONINFORMATION : MB_ICONSTOP;
  if (owner == nullptr || !IsWindowVisible(owner)) {
    owner = nullptr;
    style |= MB_TASKMODAL;
  }
  MessageBoxW(owner, text.c_str(), caption.c_str(), style);
}

}  // namespace ern::win32
