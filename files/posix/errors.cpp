#include "files/posix/errors.h"

#include <cerrno>

namespace ern::posix {

WinError WinErrorOf(int err) {
  switch (err) {
    case 0:
      return winerr::kSuccess;
    case ENOENT:
      return winerr::kFileNotFound;
    case ENOTDIR:
      return winerr::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return winerr::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return winerr::kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return winerr::kDiskFull;
    case EEXIST:
      return winerr::kAlreadyExists;
    case EROFS:
      return winerr::kWriteProtect;
    case EAGAIN:  // a lock held by another; EWOULDBLOCK is the same number
    case ETXTBSY:
      return winerr::kSharingViolation;
    case ENAMETOOLONG:
      return winerr::kFilenameTooLong;
    case EINVAL:
      return winerr::kInvalidParameter;
    case ENOTEMPTY:
      return winerr::kDirNotEmpty;
    case EXDEV:
      return winerr::kNotSameDevice;
    case EBUSY:
      return winerr::kBusy;
    case EIO:
      return winerr::kIoDevice;
    case EPIPE:
      return winerr::kBrokenPipe;
    case EBADF:
      return winerr::kInvalidHandle;
    case ENOMEM:
      return winerr::kNotEnoughMemory;
    default:
      return winerr::kGenFailure;
  }
}

}  // namespace ern::posix
