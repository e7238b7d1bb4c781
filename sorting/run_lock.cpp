#include "sorting/run_lock.h"

#include <filesystem>
#include <system_error>

#include "files/cp1251.h"
#include "files/io_error.h"
#include "files/texts.h"

namespace ern {

namespace {

// The full path of the working folder in Windows-1251; "." where it cannot be named so.
std::string WorkingFolderText() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec)
    return ".";
  const std::u8string utf8 = here.u8string();
  const auto text = cp1251::FromUtf8(std::string(utf8.begin(), utf8.end()));
  return text ? *text : ".";
}

}  // namespace

std::string RunLockPath() {
  return std::string("ОТЧЕТЫ\\.lock"_w);
}

RunBusyError::RunBusyError()
    : message_("Отчеты в этой папке уже обрабатывает другой запуск программы"_w),
      path_(WorkingFolderText()) {}

TRunLock::~TRunLock() {
  Release();
}

WinError TRunLock::Take() {
  if (held_)
    return winerr::kSuccess;
  Platform& platform = ActivePlatform();
  Platform::Handle handle = 0;
  const WinError error = platform.TakeLock(RunLockPath(), &handle);
  if (error != winerr::kSuccess)
    return error;
  platform_ = &platform;
  handle_ = handle;
  held_ = true;
  return winerr::kSuccess;
}

bool TRunLock::TakeOrRaise() {
  const WinError error = Take();
  if (error == winerr::kSuccess)
    return true;
  if (error == winerr::kPathNotFound)
    return false;
  if (error == winerr::kSharingViolation)
    throw RunBusyError();
  throw IoError(static_cast<std::int32_t>(error), RunLockPath());
}

WinError TRunLock::Release() {
  if (!held_)
    return winerr::kSuccess;
  held_ = false;
  return platform_->ReleaseLock(RunLockPath(), handle_);
}

}  // namespace ern
