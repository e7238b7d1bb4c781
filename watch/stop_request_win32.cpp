#include <windows.h>

#include <stdexcept>

#include "watch/stop_request.h"

namespace ern::watch {

namespace {

// The console's handler runs on a thread of its own, which Windows starts for each event.
HANDLE stop_event = nullptr;      // set: a stop has been asked for
HANDLE finished_event = nullptr;  // set: the watcher has ended
std::atomic<std::atomic<bool>*> requested_flag{nullptr};

void Ask() {
  if (std::atomic<bool>* flag = requested_flag.load())
    flag->store(true);
  SetEvent(stop_event);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      Ask();
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // Windows ends the process once this handler returns (or after its own time limit): the
      // watcher finishes the report under way first.
      Ask();
      WaitForSingleObject(finished_event, INFINITE);
      return TRUE;
    default:
      // Logging off and shutting down reach only services, which stop by their own controls.
      return TRUE;
  }
}

}  // namespace

TStopRequest::TStopRequest() {
  // Made once and kept: a handler thread of an earlier request may still hold them.
  if (stop_event == nullptr)
    stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (finished_event == nullptr)
    finished_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop_event == nullptr || finished_event == nullptr)
    throw std::runtime_error("CreateEvent failed");
  ResetEvent(stop_event);
  ResetEvent(finished_event);
  requested_flag = &requested_;
  handle_ = reinterpret_cast<std::intptr_t>(stop_event);
  // A parent may have started it ignoring Ctrl+C; the watcher's stop is Ctrl+C.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TStopRequest::~TStopRequest() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  requested_flag = nullptr;
  Finished();
}

bool TStopRequest::Requested() {
  return requested_.load();
}

void TStopRequest::Request() {
  requested_.store(true);
  SetEvent(stop_event);
}

void TStopRequest::Finished() {
  SetEvent(finished_event);
}

}  // namespace ern::watch
