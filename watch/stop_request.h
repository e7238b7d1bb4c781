// The requests to stop a watcher that the system delivers. A request only asks the watcher to take
// no further report: the run under way ends as a run ends, and a second request changes nothing.
//  - Linux: SIGTERM (systemd's stop), SIGINT (Ctrl+C) and SIGHUP (the terminal closed). They are
//    blocked and read from a signalfd, so no signal ever interrupts a system call of a run; a
//    signal that the process was started ignoring (nohup) stays ignored.
//  - Windows: Ctrl+C, Ctrl+Break and the closing of the console window (whose handler keeps the
//    process alive until the watcher has finished, as far as Windows waits), and Request from the
//    service's control handler (the service control manager's stop and shutdown).
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

#include <atomic>
#include <cstdint>

namespace ern::watch {

class TStopRequest {
 public:
  // Starts catching the requests. One at a time in a process.
  TStopRequest();
  // Stops catching them (Linux: the signal mask as it was).
  ~TStopRequest();
  TStopRequest(const TStopRequest&) = delete;
  TStopRequest& operator=(const TStopRequest&) = delete;

  // Whether a stop has been asked for.
  bool Requested();
  // Asks for the stop from within the process.
  void Request();
  // What a blocking wait adds to what it waits for: a descriptor that becomes readable (Linux), an
  // event that becomes signalled (Windows).
  std::intptr_t WaitHandle() const { return handle_; }
  // The watcher has ended: its files are closed and its lock is released (Windows: the handler of
  // the console's closing may let the process go).
  void Finished();

 private:
  std::intptr_t handle_ = -1;
  std::atomic<bool> requested_{false};
#ifndef _WIN32
  sigset_t old_mask_{};  // the signal mask before
#endif
};

}  // namespace ern::watch
