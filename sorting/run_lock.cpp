/*
 * Turns the platform's lock calls into a lock object: Take sorts the error code into an outcome or
 * an exception, and held_ decides whether Release or the destructor has anything to let go.
 */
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
    : Error(std::string("Отчеты в этой папке уже обрабатывает другой запуск программы"_w),
            WorkingFolderPath()) {}

TRunLock::~TRunLock() {
  if (held_) {
    // The result is dropped, since a destructor must not throw; only Release reports a failure.
    held_ = false;
    platform_->ReleaseLock(RunLockPath(), handle_);
  }
}

TRunLock::Outcome TRunLock::Take() {
  // A repeated Take must not overwrite handle_, which the release needs.
  if (held_)
    return Outcome::Held;
  TPlatform& platform = ActivePlatform();
  TPlatform::Handle handle = 0;
  const WinError error = platform.TakeLock(RunLockPath(), &handle);
  if (error == winerr::kSuccess) {
    platform_ = &platform;
    handle_ = handle;
    held_ = true;
    return Outcome::Held;
  }
  if (error == winerr::kPathNotFound)
    return Outcome::NoReportFolder;
  if (error == winerr::kAccessDenied || error == winerr::kWriteProtect)
    return Outcome::Unguarded;
  if (error == winerr::kSharingViolation)
    throw RunBusyError();
  throw IoError(error, ReportFolderPath());
}

void TRunLock::Release() {
  if (!held_)
    return;
  // Cleared first, so that after a failed release the destructor does not try again.
  held_ = false;
  if (const WinError e = platform_->ReleaseLock(RunLockPath(), handle_))
    throw IoError(e, ReportFolderPath());
}

}  // namespace ern
