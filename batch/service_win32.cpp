#include <windows.h>
// windows.h first: io.h's handles are its types.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "batch/console.h"
#include "batch/print_log.h"
#include "batch/service.h"
#include "batch/watch_main.h"
#include "files/cp1251.h"
#include "sorting/failure_text.h"
#include "watch/stop_request.h"

namespace ern::batch {

namespace {

constexpr DWORD kStopped = 0;
constexpr DWORD kRunFailed = 1;
constexpr DWORD kBadFolder = 2;
// What the service control manager may wait for a stop: the run under way ends first.
constexpr DWORD kStopWaitMs = 30000;

constexpr wchar_t kLog[] = L"ern-watch.log";
constexpr wchar_t kOldLog[] = L"ern-watch.old.log";
constexpr long long kMostLogBytes = 16LL * 1024 * 1024;

// The service's state, shared by its thread (ServiceEntry) and the dispatcher's (OnControl).
const TBatchOptions* service_options = nullptr;
watch::TStopRequest* stop_request = nullptr;
SERVICE_STATUS_HANDLE status_handle = nullptr;
std::mutex status_lock;
SERVICE_STATUS status{};

void Report(DWORD state, DWORD exit_code = kStopped, DWORD wait_hint = 0) {
  const std::lock_guard<std::mutex> lock(status_lock);
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted =
      state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  // A code of its own, so that the manager's recovery (restart on failure) can act on it.
  status.dwWin32ExitCode = exit_code == kStopped ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  status.dwServiceSpecificExitCode = exit_code;
  status.dwCheckPoint =
      state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : status.dwCheckPoint + 1;
  status.dwWaitHint = wait_hint;
  SetServiceStatus(status_handle, &status);
}

DWORD WINAPI OnControl(DWORD control, DWORD /*type*/, void* /*data*/, void* /*context*/) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      Report(SERVICE_STOP_PENDING, kStopped, kStopWaitMs);
      stop_request->Request();
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

// The log file of the working folder, appended to; the log and the errors go into it in the
// order they are said. A new file begins with the byte order mark, by which Notepad knows UTF-8.
// (A service has no standard streams to reopen: the stream is the program's own.)
std::FILE* log_file = nullptr;

bool OpenLog() {
  log_file = _wfopen(kLog, L"ab");
  if (log_file == nullptr)
    return false;
  if (_filelengthi64(_fileno(log_file)) == 0) {
    std::fputs("\xEF\xBB\xBF", log_file);
    std::fflush(log_file);
  }
  return true;
}

// Between runs: a log grown too long becomes the old one, and a new one begins, in the same
// stream.
void KeepLogShort() {
  if (_filelengthi64(_fileno(log_file)) < kMostLogBytes)
    return;
  std::fflush(log_file);
  // Open, the file cannot be renamed: the stream lets it go first.
  if (_wfreopen(L"NUL", L"ab", log_file) == nullptr)
    return;
  MoveFileExW(kLog, kOldLog, MOVEFILE_REPLACE_EXISTING);
  if (_wfreopen(kLog, L"ab", log_file) != nullptr && _filelengthi64(_fileno(log_file)) == 0) {
    std::fputs("\xEF\xBB\xBF", log_file);
    std::fflush(log_file);
  }
}

void WINAPI ServiceEntry(DWORD /*argc*/, wchar_t** /*argv*/) {
  // An own-process service: the manager does not look at the name.
  status_handle = RegisterServiceCtrlHandlerExW(L"", OnControl, nullptr);
  if (status_handle == nullptr)
    return;
  Report(SERVICE_START_PENDING, kStopped, 10000);
  watch::TStopRequest stop;
  stop_request = &stop;
  // The log is in the folder: a folder that cannot be entered is told by the exit code alone
  // (the system's event log names the service and the code).
  if (!ChangeFolder(service_options->Folder)) {
    Report(SERVICE_STOPPED, kBadFolder);
    return;
  }
  if (!OpenLog()) {
    Report(SERVICE_STOPPED, kRunFailed);
    return;
  }
  Report(SERVICE_RUNNING);
  int result = static_cast<int>(kRunFailed);
  try {
    result = Watch(*service_options, stop, log_file, log_file, KeepLogShort);
  } catch (...) {
    PrintErrorOn(log_file,
                 "ern-batch: " + cp1251::ToShownUtf8(FailureText(std::current_exception())));
  }
  std::fclose(log_file);
  stop.Finished();
  Report(SERVICE_STOPPED, static_cast<DWORD>(result));
}

}  // namespace

int ServiceMain(const TBatchOptions& options) {
  service_options = &options;
  wchar_t name[] = L"";
  const SERVICE_TABLE_ENTRYW table[] = {{name, ServiceEntry}, {nullptr, nullptr}};
  if (StartServiceCtrlDispatcherW(table))
    return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
    PrintError(
        "ern-batch: --service запускает диспетчер служб Windows (служба ern-watch); в консоли "
        "работает --watch");
    return static_cast<int>(kBadFolder);
  }
  PrintError("ern-batch: диспетчер служб недоступен, код " + std::to_string(error));
  return static_cast<int>(kRunFailed);
}

}  // namespace ern::batch
