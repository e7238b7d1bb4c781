#include "files/posix/errors.h"

#include <cerrno>

namespace ern::posix {

namespace {

struct TErrnoMapping {
  int Errno;
  WinError Win;
};

// The errno values that have a Windows number of their own; several share one. Any other value
// is kGenFailure.
constexpr TErrnoMapping kMappings[] = {
    {0, winerr::kSuccess},
    {ENOENT, winerr::kFileNotFound},
    {ENOTDIR, winerr::kPathNotFound},
    {EACCES, winerr::kAccessDenied},
    {EPERM, winerr::kAccessDenied},
    {EISDIR, winerr::kAccessDenied},
    {EMFILE, winerr::kTooManyOpenFiles},
    {ENFILE, winerr::kTooManyOpenFiles},
    {ENOSPC, winerr::kDiskFull},
    {EDQUOT, winerr::kDiskFull},
    {EFBIG, winerr::kDiskFull},
    {EEXIST, winerr::kAlreadyExists},
    {EROFS, winerr::kWriteProtect},
    {EAGAIN, winerr::kSharingViolation},  // a lock held by another; EWOULDBLOCK is the same number
    {ETXTBSY, winerr::kSharingViolation},
    {ENAMETOOLONG, winerr::kFilenameTooLong},
    {EINVAL, winerr::kInvalidParameter},
    {ENOTEMPTY, winerr::kDirNotEmpty},
    {EXDEV, winerr::kNotSameDevice},
    {EBUSY, winerr::kBusy},
    {EIO, winerr::kIoDevice},
    {EPIPE, winerr::kBrokenPipe},
    {EBADF, winerr::kInvalidHandle},
    {ENOMEM, winerr::kNotEnoughMemory},
};

}  // namespace

WinError WinErrorOf(int err) {
  for (const TErrnoMapping& mapping : kMappings) {
    if (mapping.Errno == err)
      return mapping.Win;
  }
  return winerr::kGenFailure;
}

}  // namespace ern::posix
