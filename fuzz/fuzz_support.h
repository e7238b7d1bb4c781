// What the fuzz targets share: a private working folder and the reference model of the reading
// rules, written apart from LineFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/model_lines.h"

namespace ern::fuzz {

// Makes a fresh folder on a memory file system (where syncs cost nothing) the working
// directory; once per process.
void EnterScratchFolder();

// Writes bytes to a file of the working directory, outside the system's own layer.
void WriteRaw(const std::string& name, std::string_view bytes);
std::string ReadRaw(const std::string& name);
bool ExistsRaw(const std::string& name);

// The lines of a file by the reading rules (shared with the tests).
using test::ModelLines;
// What appending keeps: the file is cut at the first end mark of its last 128 bytes.
std::string ModelKept(std::string_view bytes);

// Stops the fuzzer with a message where a check fails.
[[noreturn]] void Fail(const char* what);
inline void Check(bool ok, const char* what) {
  if (!ok)
    Fail(what);
}

}  // namespace ern::fuzz
