// The modal boxes of the window on Windows: the completion box and the error box, through
// MessageBoxW.
#pragma once

#include <windows.h>

#include "ui/main_view.h"

namespace ern::win32 {

// Shows the box with one OK button and returns once it is closed. Its owner (the main window)
// cannot be used meanwhile; with no owner shown yet (an error before the window opens) the box
// holds every window of the program.
void ShowMessageBox(HWND owner, const ui::TMessageBox& box);

}  // namespace ern::win32
