// The command line of the window program ern: [FOLDER], --help, --version. Both faces read it
// before the window is built.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sorting/program_options.h"

namespace ern::ui {

// Help, Version and Error as ern-batch has them.
struct TWindowOptions : TProgramOptions {
  // The working folder given, as the face passed it: UTF-8 on Windows, the bytes on Linux.
  std::optional<std::string> Folder;
};

// Reads the arguments after the program name.
TWindowOptions ParseWindowOptions(const std::vector<std::string>& args);

// The usage text (UTF-8) with the version, ending in a line feed.
const char* WindowUsageText();

// What --version prints: "ern" and the project's version, ending in a line feed.
const char* WindowVersionText();

}  // namespace ern::ui
