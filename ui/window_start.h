// The start of the window program before its window: the command line (ui/window_options.h),
// --help and --version, and the working folder (ui/work_folder.h). Both faces call it first,
// then build the window, whose FormCreate works in the folder entered.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/work_folder.h"

namespace ern::ui {

// The exit status of a start that ends before the window: 0 after --help or --version; 2 for
// wrong arguments or a folder that cannot be entered (nothing was done), as ern-batch has them.
inline constexpr int kStartAnswered = 0;
inline constexpr int kStartRefused = 2;

// Where the usage, the version and the errors of the arguments go.
class TConsole {
 public:
  virtual ~TConsole() = default;
  // The text (UTF-8, ending in a line feed) on standard output, or standard error for an error.
  virtual void Print(std::string_view utf8_text, bool error) = 0;
};

// The folder argument as a path: the faces pass UTF-8 on Windows (read from the UTF-16 command
// line) and the bytes given on Linux.
std::filesystem::path FolderArgument(const std::string& folder);

// Reads the arguments after the program name and answers --help, --version and wrong arguments on
// the console; otherwise enters the working folder. The exit status where the program ends here;
// nothing where the window is to open.
std::optional<int> StartWindow(const std::vector<std::string>& args, TConsole& console,
                               TFolderDialog& dialog, TFolderStore& store);

}  // namespace ern::ui
