// The command line of ern-batch: [--mode exchange|date|both] [DIR], --help, --version.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ern::batch {

struct TBatchOptions {
  std::int32_t SortMode = 2;  // as the window preselects: by exchange and call date
  std::string Folder;         // empty: the current directory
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
