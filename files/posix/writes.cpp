#include "files/posix/writes.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "files/posix/errors.h"

namespace ern::posix {

namespace {

// Cuts off the written bytes of a failed write where they stand at the end of a disk file.
void TakeBack(int fd, std::uint32_t written) {
  struct stat st {};
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != at)
    return;
  const off_t start = at - static_cast<off_t>(written);
  if (ftruncate(fd, start) == 0)
    lseek(fd, start, SEEK_SET);
}

}  // namespace

WinError WriteAll(int fd, const char* buf, std::uint32_t size) {
  std::uint32_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, buf + done, size - done);
    if (n > 0) {
      done += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    const int err = n == 0 ? ENOSPC : errno;
    if (done > 0)
      TakeBack(fd, done);
    return WinErrorOf(err);
  }
  return winerr::kSuccess;
}

WinError WriteAt(int fd, const char* buf, std::uint32_t size, std::uint64_t position,
                 std::uint64_t size_before) {
  std::uint32_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, buf + done, size - done, static_cast<off_t>(position + done));
    if (n > 0) {
      done += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    const int err = n == 0 ? ENOSPC : errno;
    if (done > 0 && position + done > size_before)
      ftruncate(fd, static_cast<off_t>(std::max(position, size_before)));
    return WinErrorOf(err);
  }
  return winerr::kSuccess;
}

WinError WriteToPipe(int fd, const char* buf, std::uint32_t size) {
  sigset_t pipe_only, previous;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t pending_before;
  sigpending(&pending_before);
  const bool was_pending = sigismember(&pending_before, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  const WinError result = WriteAll(fd, buf, size);
  if (result == winerr::kBrokenPipe && !was_pending) {
    const timespec none{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

}  // namespace ern::posix
