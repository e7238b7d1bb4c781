// The message loop of the window: the dialog manager's keys (Tab, Enter, arrows) for its
// controls, and everything else dispatched as usual.
#pragma once

#include <windows.h>

namespace ern::win32 {

// Handles one message taken from the thread's queue.
void HandleMessage(HWND window, MSG& message);

// Runs until WM_QUIT and gives its exit code.
int RunMessageLoop(HWND window);

}  // namespace ern::win32
