// The modal boxes of the window: the completion box and the error box, through MessageBoxW.
#pragma once

#include <windows.h>

#include <string>

namespace ern::win32 {

enum class TBoxIcon { Information, Stop };

// Shows the text with the caption, the icon and one OK button, and returns once it is closed. The
// owner (the main window) can be used meanwhile by nobody; with no owner (the window is not open
// yet) the box holds every window of the program.
void ShowBox(HWND owner, TBoxIcon icon, const std::wstring& caption, const std::wstring& text);

}  // namespace ern::win32
