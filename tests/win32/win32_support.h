// Helpers of the Win32 window's tests: keys through the window's own message loop, the modal
// boxes seen and closed from inside their own loops, the state of the controls, a working folder.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/work_folder.h"
#include "win32/main_window.h"

namespace ern::test {

// The UTF-16 of a UTF-8 text, and back.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// The text of a window (a control's caption or contents), in UTF-8.
std::string TextOf(HWND window);

// The pixels, row by row, that draw paints into a bitmap of the screen's kind of the size given.
std::vector<COLORREF> DrawnPixels(int width, int height, const std::function<void(HDC)>& draw);

// The size of a text in the font, on the screen.
SIZE TextExtent(HFONT font, const std::wstring& text);

// A message box as it stood: caption, text and icon (the shared icon of IDI_INFORMATION or
// IDI_HAND), and whether the main window could be used meanwhile.
struct TBoxSeen {
  std::string Caption;
  std::string Text;
  HICON Icon = nullptr;
};

// While it lives, every message box of the thread is recorded, on_box runs inside the box (the
// window stands behind it as the user sees it), and the box is closed with Enter, as a user
// would. Outside one, a box fails the test and is closed.
class TBoxWatch {
 public:
  explicit TBoxWatch(std::function<void(const TBoxSeen&)> on_box = {});
  ~TBoxWatch();
  TBoxWatch(const TBoxWatch&) = delete;
  TBoxWatch& operator=(const TBoxWatch&) = delete;

  std::vector<TBoxSeen> Boxes;

  // Starts the timer that looks for boxes; once per test program.
  static void Install();
  // A box stood.
  void Seen(const TBoxSeen& box);

 private:
  std::function<void(const TBoxSeen&)> on_box_;
  TBoxWatch* outer_;
};

// The visible top-level window of the given class that this thread owns, if any ("#32770": a
// message box).
HWND VisibleThreadWindow(const wchar_t* window_class);

// Handles every message waiting in the thread's queue through the window's own loop; true when
// the loop was told to end (WM_QUIT).
bool Pump(HWND window);

// A key pressed and let go on the control that has the focus, with Shift (and Ctrl) held where
// asked, then the queue handled as the program's loop does.
bool PressKey(HWND window, UINT key, bool shift = false, bool control = false);

// The enabled state of the controls in one line: "Play on, Close off, Group off (off off off)".
std::string Controls(const win32::TMainWindow& form);
inline const std::string kReady = "Play on, Close on, Group on (on on on)";
inline const std::string kRunning = "Play on, Close off, Group off (off off off)";
inline const std::string kDone = "Play off, Close on, Group off (off off off)";

// A text file of the given lines (UTF-8), written Windows-1251 with CR LF.
void WriteLines(const std::string& path, const std::vector<std::string>& lines);

// One exchange, Северная with hundred 31150, and the folder ОТЧЕТЫ.
void WriteOneExchange();

}  // namespace ern::test
