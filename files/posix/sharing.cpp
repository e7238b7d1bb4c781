/*
 * Maps fcntl's open file description locks to sharing results; ProbeHolders takes a read lock
 * through LockWholeFile, then asks the kernel about remaining holders.
 */
#include "files/posix/sharing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/posix/errors.h"

namespace ern::posix {

WinError LockWholeFile(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file, however it grows
  // A nonzero pid gives EINVAL, which below would pass for missing lock support.
  fl.l_pid = 0;
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
    return winerr::kSuccess;
  const int err = errno;
  if (err == EAGAIN || err == EACCES)
    return winerr::kSharingViolation;
  if (err == EINVAL || err == ENOLCK || err == ENOSYS)
    return winerr::kSuccess;  // no such locks on this file system
  return WinErrorOf(err);
}

WinError ProbeHolders(const std::string& native, int* probe) {
  *probe = -1;
  const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return errno == EACCES ? winerr::kSuccess : WinErrorOf(errno);
  if (const WinError e = LockWholeFile(fd, F_RDLCK)) {
    close(fd);
    return e;
  }
  struct flock fl {};
  // A read lock coexists with other readers, so a write lock is queried to reveal them; this
  // descriptor's own lock never conflicts.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) {
    close(fd);
    return winerr::kSharingViolation;
  }
  *probe = fd;
  return winerr::kSuccess;
}

}  // namespace ern::posix
