#include "sorting/run_lock.h"

#include "files/folders.h"
#include "files/io_error.h"
#include "files/texts.h"

namespace ern {

std::string RunLockPath() {
  return std::string("ОТЧЕТЫ\\.lock"_w);
}

std::string ReportFolderPath() {
  return std::string("ОТЧЕТЫ"_w);
}

RunBusyError::RunBusyError()
    : message_("Отчеты в этой папке уже обрабатывает другой запуск программы"_w),
      path_(WorkingFolderPath()) {}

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

bool MayNotChange(WinError error) {
  return error == winerr::kAccessDenied || error == winerr::kWriteProtect;
}

bool TRunLock::TakeOrRaise() {
  const WinError error = Take();
  if (error == winerr::kSuccess || MayNotChange(error))
    return true;
  if (error == winerr::kPathNotFound)
    return false;
  if (error == winerr::kSharingViolation)
    throw RunBusyError();
  // The lock is the system's own file: the user can act on its folder.
  throw IoError(static_cast<std::int32_t>(error), ReportFolderPath());
}

WinError TRunLock::Release() {
  if (!held_)
    return winerr::kSuccess;
  held_ = false;
  return platform_->ReleaseLock(RunLockPath(), handle_);
}

}  // namespace ern
