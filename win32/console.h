// ern.exe's command line and console. ern.exe is a window program (no console opens with it), so
// what --help, --version and wrong arguments print goes to the standard stream where the caller
// gave one (a file or a pipe), else to the console of the program that started it (a command
// prompt), else into a message box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/window_start.h"

namespace ern::win32 {

class TWindowsConsole : public ui::TConsole {
 public:
  void Print(std::string_view utf8_text, bool error) override;
};

// The arguments after the program name, read from the UTF-16 command line as UTF-8 (whatever the
// machine's ANSI code page). A quoted folder that ends in a backslash ("D:\") reaches a program
// as D:" by the rules of the command line; the quote is taken back for the backslash, since no
// Windows name holds a quote.
std::vector<std::string> CommandLineArguments(const wchar_t* command_line);

}  // namespace ern::win32
