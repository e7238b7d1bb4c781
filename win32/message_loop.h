// The message loop of the window: Enter and Esc as the window's behaviour wants them, the dialog
// manager's keys (Tab, Shift+Tab, arrows) for its controls, everything else dispatched as usual.
#pragma once

#include <windows.h>

namespace ern::win32 {

// Asked of the main window with a key pressed on it or on one of its controls (lParam: the MSG):
// TRUE where the window has used the key up, FALSE where the control takes it as usual.
inline constexpr UINT kDialogKey = WM_APP + 2;

// Handles one message taken from the thread's queue.
void HandleMessage(HWND window, MSG& message);

// Runs until WM_QUIT and gives its exit code.
int RunMessageLoop(HWND window);

// During a run, which handles no input: lets Windows deliver what it sends to the thread (a
// restore, a move, an exposure) and paints every window of the thread that needs it, leaving the
// keys and clicks in the queue.
void PaintWithoutInput();

// Drops the keys and clicks that wait in the thread's queue (the title bar's and the close box's
// among them); every other message stays.
void DropQueuedInput();

}  // namespace ern::win32
