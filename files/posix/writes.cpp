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

// Writes all size bytes through write_some(offset, count), which writes at most count bytes of
// buf from offset on; a short write goes on, an interrupted one is repeated. Gives 0, or the
// errno of the failure (ENOSPC where nothing more would go) with *done the bytes written.
template <typename WriteSome>
int WriteLoop(std::uint32_t size, std::uint32_t* done, WriteSome write_some) {
  *done = 0;
  while (*done < size) {
    const ssize_t n = write_some(*done, size - *done);
    if (n > 0) {
      *done += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    return n == 0 ? ENOSPC : errno;
  }
  return 0;
}

}  // namespace

WinError WriteAll(int fd, const char* buf, std::uint32_t size) {
  std::uint32_t done = 0;
  const int err = WriteLoop(size, &done, [&](std::uint32_t offset, std::uint32_t count) {
    return write(fd, buf + offset, count);
  });
  if (err == 0)
    return winerr::kSuccess;
  if (done > 0)
    TakeBack(fd, done);
  return WinErrorOf(err);
}

WinError WriteAt(int fd, const char* buf, std::uint32_t size, std::uint64_t position,
                 std::uint64_t size_before) {
  std::uint32_t done = 0;
  const int err = WriteLoop(size, &done, [&](std::uint32_t offset, std::uint32_t count) {
    return pwrite(fd, buf + offset, count, static_cast<off_t>(position + offset));
  });
  if (err == 0)
    return winerr::kSuccess;
  if (done > 0 && position + done > size_before) {
    // As TakeBack: the write's own error is the one told, whether or not the cut succeeds.
    [[maybe_unused]] const int cut =
        ftruncate(fd, static_cast<off_t>(std::max(position, size_before)));
  }
  return WinErrorOf(err);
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
