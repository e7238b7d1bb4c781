#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "watch/stop_request.h"

namespace ern::watch {

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

TStopRequest::TStopRequest() {
  const sigset_t set = StopSignals();
  // Blocked, a stop signal waits in the signalfd until the watcher reads it: the run under way is
  // never interrupted. A signal set to be ignored (nohup) is thrown away, blocked or not.
  if (sigprocmask(SIG_BLOCK, &set, &old_mask_) != 0)
    throw std::runtime_error("sigprocmask failed");
  const int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    throw std::runtime_error("signalfd failed");
  }
  handle_ = fd;
}

TStopRequest::~TStopRequest() {
  close(static_cast<int>(handle_));
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

bool TStopRequest::Requested() {
  signalfd_siginfo info{};
  while (read(static_cast<int>(handle_), &info, sizeof info) == static_cast<ssize_t>(sizeof info))
    requested_ = true;
  return requested_;
}

void TStopRequest::Request() {
  requested_ = true;
  raise(SIGTERM);  // pending for this thread, blocked: it wakes a wait on the descriptor
}

void TStopRequest::Finished() {}

}  // namespace ern::watch
