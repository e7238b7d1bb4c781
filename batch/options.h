// The command line of ern-batch: [--mode WORD] [DIR] (a mode's word of sorting/sort_modes.h),
// --help, --version; with --watch [--settle SECONDS] the watcher; on Windows --service, the
// watcher as a service.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sorting/main_state.h"
#include "sorting/program_options.h"

namespace ern::batch {

// Help, Version and Error as the window has them.
struct TBatchOptions : TProgramOptions {
  std::int32_t SortMode = kInitialSortMode;  // as the window preselects (sorting/sort_modes.h)
  std::string Folder;                        // empty: the current directory
  // Sorts the reports as they arrive, until it is stopped (batch/watch_main.h).
  bool Watch = false;
  // A report is taken once it has not changed for this long.
  std::chrono::milliseconds Settle{2000};
  // Windows: the watcher as a service of the service control manager (batch/service.h). Implies
  // Watch; the folder must be given.
  bool Service = false;
};

// Reads the arguments after the program name.
TBatchOptions ParseOptions(const std::vector<std::string>& args);

// The usage text (UTF-8) with the version, ending in a line feed.
const char* UsageText();

// What --version prints: the program's name and version, ending in a line feed.
const char* VersionText();

}  // namespace ern::batch
