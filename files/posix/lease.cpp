#include "files/posix/lease.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <mutex>

#include "files/posix/errors.h"

namespace ern::posix {

namespace {

// The system tells the holder of a lease of its break by a signal, SIGIO, whose default ends the
// process. The run looks at its leases itself, so the signal is ignored, unless the program has
// a handler of its own for it.
void IgnoreBreakSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        (current.sa_flags & SA_SIGINFO) == 0) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(SIGIO, &ignore, nullptr);
    }
  });
}

}  // namespace

WinError TakeReadLease(int fd, bool* leased) {
  *leased = false;
  IgnoreBreakSignal();
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    *leased = true;
    return winerr::kSuccess;
  }
  switch (errno) {
    case EAGAIN:  // open for writing somewhere
      return winerr::kSharingViolation;
    case EACCES:  // another owner's file, without the right to lease it
    case EPERM:
    case EINVAL:  // no leases on this file system, or leases switched off
    case ENOSYS:
    case ENOLCK:
      return winerr::kSuccess;
    default:
      return WinErrorOf(errno);
  }
}

bool LeaseHeld(int fd) {
  // During a break the system already gives the type the lease is to become: no read lease.
  return fcntl(fd, F_GETLEASE) == F_RDLCK;
}

}  // namespace ern::posix
