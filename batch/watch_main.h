// ern-batch --watch: the watcher (watch/watcher.h) over the working folder, the current directory.
// The log goes to standard output as ern-batch prints it, each run headed by the date and time;
// the errors to standard error, as ern-batch prints them, and the watcher goes on. On a terminal
// a first line says which folder it watches and how to stop it.
#pragma once

#include <cstdio>
#include <functional>

#include "batch/options.h"

namespace ern::watch {
class TStopRequest;
}

namespace ern::batch {

// Watches until a stop is asked for; 0 then.
int WatchMain(const TBatchOptions& options);

// The same with the stop requests of the caller (the Windows service's), the log on out and the
// errors on err (both may be one file), without the first line; after_flush (may be empty) runs
// whenever everything said so far has been handed on, the moments between runs where the
// output may change its file (the stream staying the same).
int Watch(const TBatchOptions& options, watch::TStopRequest& stop, std::FILE* out, std::FILE* err,
          const std::function<void()>& after_flush = {});

}  // namespace ern::batch
