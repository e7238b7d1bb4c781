/*
 * Keeps one pending failure per thread, a code with its path, and turns it into an exception on
 * request. SetIoStatus overwrites it and IoStatus takes the code and clears both. FinishIo empties
 * it the same way before throwing.
 */
#include "files/io_error.h"

#include <utility>

namespace ern {

namespace {

struct Pending {
  std::int32_t code = 0;
  std::string path;
};

thread_local Pending pending;

}  // namespace

std::string IoMessage(std::int32_t code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case rterr::kReadBeyondEnd:
      return "Read beyond end of file";
    case rterr::kDiskFull:
      return "Disk full";
    case rterr::kInvalidNumericInput:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(code);
  }
}

IoError::IoError(std::int32_t code, std::string path)
    : Error(IoMessage(code), std::move(path)), code_(code) {}

std::int32_t IoStatus() {
  const std::int32_t code = pending.code;
  pending.code = 0;
  pending.path.clear();
  return code;
}

void SetIoStatus(std::int32_t code, const std::string& path) {
  pending.code = code;
  pending.path = path;
}

void FinishIo(TFailure mode) {
  // A code left pending by an earlier call in status mode is raised here too.
  if (mode != TFailure::Raise || pending.code == 0)
    return;
  // The path is moved out first because IoStatus clears it along with the code.
  std::string path = std::move(pending.path);
  const std::int32_t code = IoStatus();
  throw IoError(code, std::move(path));
}

}  // namespace ern
