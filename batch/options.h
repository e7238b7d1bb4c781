// The command line of ern-batch: [--mode exchange|date|both] [DIR], --help, --version.
#pragma once

#include <string>
#include <vector>

#include "sorting/main_state.h"

namespace ern::batch {

struct TBatchOptions {
  TSortMode SortMode = TSortMode::ByBoth;  // as the window preselects
  std::string Folder;                      // empty: the current directory
  bool Help = false;
  bool Version = false;
  std::string Error;  // not empty: the arguments are wrong, and this says why (UTF-8)
};

// Reads the arguments after the program name.
TBatchOptions ParseOptions(const std::vector<std::string>& args);

// The usage text (UTF-8) with the version, ending in a line feed.
const char* UsageText();

// What --version prints: the program's name and version, ending in a line feed.
const char* VersionText();

}  // namespace ern::batch
