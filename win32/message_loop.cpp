/*
 * Takes messages from the thread's queue, either all of them in the ordinary loop or selected
 * kinds during a run. In the loop, a message passes the window's own key handling, then the dialog
 * manager, then normal dispatch, and stops at the first that uses it.
 */
#include "win32/message_loop.h"

namespace ern::win32 {

namespace {

constexpr int kMostPaintsAtOnce = 64;

}  // namespace

void HandleMessage(HWND window, MSG& message) {
  if (IsWindow(window)) {
    const bool ours = message.hwnd == window || IsChild(window, message.hwnd);
    // Asked before IsDialogMessageW, which would otherwise act on keys such as Enter and Esc
    // itself.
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
    // GetMessageW returns -1 on an error, with no message to handle.
    if (got < 0)
      return 1;
    HandleMessage(window, message);
  }
}

void PaintWithoutInput() {
  MSG message;
  // A window that left its area unpainted would come back at once: a bound keeps the run going.
  for (int i = 0; i < kMostPaintsAtOnce; ++i) {
    // PM_REMOVE does not take a WM_PAINT off the queue while its window still has an area to
    // paint.
    if (!PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
      break;
    DispatchMessageW(&message);
  }
}

void DropQueuedInput() {
  static constexpr UINT kInput[][2] = {
      {WM_KEYFIRST, WM_KEYLAST},
      {WM_MOUSEFIRST, WM_MOUSELAST},
      {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
  };
  MSG message;
  for (const auto& range : kInput) {
    while (PeekMessageW(&message, nullptr, range[0], range[1], PM_REMOVE)) {
    }
  }
}

}  // namespace ern::win32
