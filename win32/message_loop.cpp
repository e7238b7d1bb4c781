#include "win32/message_loop.h"

namespace ern::win32 {

void HandleMessage(HWND window, MSG& message) {
  if (IsWindow(window)) {
    const bool ours = message.hwnd == window || IsChild(window, message.hwnd);
    if (ours && message.message == WM_KEYDOWN &&
        SendMessageW(window, kDialogKey, 0, reinterpret_cast<LPARAM>(&message)) != FALSE)
      return;
    if (IsDialogMessageW(window, &message))
      return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

int RunMessageLoop(HWND window) {
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0)
      return static_cast<int>(message.wParam);
    if (got < 0)
      return 1;
    HandleMessage(window, message);
  }
}

}  // namespace ern::win32
