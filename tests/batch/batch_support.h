// What the process tests of ern-batch share: the program under test and the paths as it sees them.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ern::test {

// A path of the build machine as this program sees it: in the Windows build run under Wine, the
// build machine's files are on a drive of their own.
inline std::string HostPath(std::string path) {
#ifdef ERN_HOST_FILES_DRIVE
  if (path.starts_with('/')) {
    std::replace(path.begin(), path.end(), '/', '\\');
    path = ERN_HOST_FILES_DRIVE + path;
  }
#endif
  return path;
}

inline std::string BatchProgram() {
  const char* path = std::getenv("ERN_BATCH");
  return HostPath(path != nullptr && *path != '\0' ? path : ERN_BATCH_DEFAULT);
}

// The test's names are UTF-8; on Windows a narrow path would mean the ANSI code page.
inline std::filesystem::path Native(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

}  // namespace ern::test
