// ern.exe: the window on Windows. Sorts the call records of the pending report files by exchange,
// by call date or by both.
#include <windows.h>

#include "win32/main_window.h"
#include "win32/message_loop.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  ern::win32::TMainWindow MainForm(instance);
  MainForm.Show();
  ern::win32::RunMessageLoop(MainForm.Handle());
  return 0;
}
