// The error model of file operations: a per-thread pending status (status mode) and the
// IoError that raising mode throws with the same code.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "files/win_error.h"

namespace ern {

// How an operation reports a failure, chosen at each call.
enum class TFailure {
  Status,  // set the pending IoStatus and return; the caller reads IoStatus()
  Raise,   // as Status, then raise the pending code (if any) as an IoError
};

// The codes of the runtime itself, which the pending IoStatus holds beside the Windows numbers.
namespace rterr {
inline constexpr std::int32_t kReadBeyondEnd = 100;
inline constexpr std::int32_t kDiskFull = 101;
inline constexpr std::int32_t kFileNotOpen = 103;
inline constexpr std::int32_t kNotOpenForInput = 104;
inline constexpr std::int32_t kNotOpenForOutput = 105;
inline constexpr std::int32_t kInvalidNumericInput = 106;
}  // namespace rterr

// The code of the pending IoStatus and of IoError for a Windows error: its number.
constexpr std::int32_t IoCode(WinError e) {
  return static_cast<std::int32_t>(e.Code());
}

// The message that belongs to a code: "File not found", ..., or "I/O error N".
std::string IoMessage(std::int32_t code);

// Every error of the system that ends a start or a run: a Windows-1251 message for the error
// box, and the path it concerned (a file or a folder the user can act on; may be empty). The
// front ends catch this one base and show FailureText (sorting/failure_text.h).
class Error : public std::exception {
 public:
  Error(std::string message, std::string path)
      : message_(std::move(message)), path_(std::move(path)) {}
  const std::string& Message() const { return message_; }
  const std::string& Path() const { return path_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
  std::string path_;
};

// The error of a failed file operation in raising mode: its code, and the message that follows
// from the code alone.
class IoError : public Error {
 public:
  IoError(std::int32_t code, std::string path);
  IoError(WinError e, std::string path) : IoError(IoCode(e), std::move(path)) {}
  std::int32_t Code() const { return code_; }

 private:
  std::int32_t code_;
};

// Reads the pending IoStatus of this thread and resets it to 0.
std::int32_t IoStatus();

// For the operations of the layer: record a failure as pending (replacing any pending code),
// with the path it concerned.
void SetIoStatus(std::int32_t code, const std::string& path);
inline void SetIoStatus(WinError e, const std::string& path) {
  SetIoStatus(IoCode(e), path);
}

// For the operations of the layer, at their return: in raising mode, raise what is pending.
void FinishIo(TFailure mode);

}  // namespace ern

namespace ern {

// The text that the front ends show for an error: the message, with a full stop added when it is
// not empty and its last byte comes after "." in Windows-1251, and, where a path is given, a line
// feed and the path on a line of its own. A byte of the path that shows as nothing (a control
// byte, DEL, 0x98) is written as \xNN, so the user sees the whole name that was refused.
// Windows-1251 in, Windows-1251 out.
std::string ErrorText(std::string_view message, std::string_view path);

}  // namespace ern
