// ern-batch --service: the watcher (batch/watch_main.h) as a Windows service. The service control
// manager starts it (StartServiceCtrlDispatcherW); its stop and the system's shutdown ask the
// watcher to stop (RegisterServiceCtrlHandlerExW), which finishes the report under way, lets the
// lock go and reports the service stopped. A service has no console: the log and the errors go
// to the file ern-watch.log in the working folder, where the staff look for the folder's
// things, in UTF-8 as ern-batch prints them (grown beyond 16 MB, it becomes ern-watch.old.log
// and a new one begins).
#pragma once

#include "batch/options.h"

namespace ern::batch {

// Runs as the service until it is stopped: 0 after a stop. Where the process was not started by
// the service control manager, says so on standard error and gives 2.
int ServiceMain(const TBatchOptions& options);

}  // namespace ern::batch
