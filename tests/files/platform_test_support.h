// What the platform tests of Linux and Windows do through LineFile: the codes that opens meet,
// and files written with it.
#pragma once

#include <cstdint>
#include <string_view>

#include "files/io_error.h"
#include "files/line_file.h"

namespace ern::test {

// The pending IoStatus after each open of path by f (an open that fails leaves f closed).
inline std::int32_t OpenReadCode(LineFile& f, std::string_view path) {
  f.OpenRead(path, TFailure::Status);
  return IoStatus();
}
inline std::int32_t OpenNewCode(LineFile& f, std::string_view path) {
  f.OpenNew(path, TFailure::Status);
  return IoStatus();
}
inline std::int32_t OpenAppendCode(LineFile& f, std::string_view path) {
  f.OpenAppend(path, TFailure::Status);
  return IoStatus();
}
// The same for a LineFile of its own.
inline std::int32_t OpenReadCode(std::string_view path) {
  LineFile f;
  return OpenReadCode(f, path);
}

// A file of one line, written anew through LineFile.
inline void WriteLineFile(std::string_view path, std::string_view line) {
  LineFile f;
  f.OpenNew(path);
  f.WriteLine(line);
  f.CloseFile();
}

}  // namespace ern::test
