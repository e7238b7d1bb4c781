// ern.exe: the window on Windows. Sorts the call records of the pending report files by exchange,
// by call date or by both.
#include <windows.h>

#include "ui/window_start.h"
#include "win32/console.h"
#include "win32/folder_dialog.h"
#include "win32/folder_store.h"
#include "win32/main_window.h"
#include "win32/message_loop.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  // The command line, and the working folder entered before FormCreate, which works in the
  // current directory.
  ern::win32::TWindowsConsole console;
  ern::win32::TShellFolderDialog dialog;
  ern::win32::TRegistryFolderStore store;
  if (const auto ended = ern::ui::StartWindow(ern::win32::CommandLineArguments(GetCommandLineW()),
                                              console, dialog, store)) {
    return *ended;
  }
  ern::win32::TMainWindow MainForm(instance);
  MainForm.Show();
  ern::win32::RunMessageLoop(MainForm.Handle());
  return 0;
}
