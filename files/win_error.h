// The Windows error numbers that the platform gives back (files/platform.h) and that IoError and
// the pending IoStatus carry (files/io_error.h).
#pragma once

#include <cstdint>
#include <iosfwd>

namespace ern {

// What a platform operation gives back: success, or a Windows error number. A type of its own, so
// that a bare number is never taken for one, nor one for a code of the runtime (IoStatus's 100 to
// 106): it is made from a number only by name (winerr:: below) or on purpose.
class WinError {
 public:
  constexpr WinError() = default;
  constexpr explicit WinError(std::uint32_t code) : code_(code) {}

  constexpr std::uint32_t Code() const { return code_; }
  // True when the operation failed.
  constexpr explicit operator bool() const { return code_ != 0; }

  friend constexpr bool operator==(WinError, WinError) = default;
  friend constexpr bool operator==(WinError e, std::uint32_t code) { return e.code_ == code; }

 private:
  std::uint32_t code_ = 0;
};

// For the messages of tests: the number.
std::ostream& operator<<(std::ostream& out, WinError e);

// Windows error numbers that the layer and its callers name.
namespace winerr {
inline constexpr WinError kSuccess{0};
inline constexpr WinError kFileNotFound{2};
inline constexpr WinError kPathNotFound{3};
inline constexpr WinError kTooManyOpenFiles{4};
inline constexpr WinError kAccessDenied{5};
inline constexpr WinError kInvalidHandle{6};
inline constexpr WinError kNotEnoughMemory{8};
inline constexpr WinError kNotSameDevice{17};
inline constexpr WinError kNoMoreFiles{18};
inline constexpr WinError kWriteProtect{19};
inline constexpr WinError kGenFailure{31};
inline constexpr WinError kSharingViolation{32};
inline constexpr WinError kNotSupported{50};
inline constexpr WinError kInvalidParameter{87};
inline constexpr WinError kBrokenPipe{109};
inline constexpr WinError kDiskFull{112};
inline constexpr WinError kInvalidName{123};
inline constexpr WinError kDirNotEmpty{145};
inline constexpr WinError kBusy{170};
inline constexpr WinError kAlreadyExists{183};
inline constexpr WinError kFilenameTooLong{206};
inline constexpr WinError kBadFileType{222};
inline constexpr WinError kFileInvalid{1006};
inline constexpr WinError kIoDevice{1117};
}  // namespace winerr

}  // namespace ern
