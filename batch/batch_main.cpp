#include "batch/batch_main.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "batch/console.h"
#include "batch/options.h"
#include "batch/print_log.h"
#include "batch/watch_main.h"
#ifdef _WIN32
#include "batch/service.h"
#endif
#include "files/cp1251.h"
#include "sorting/failure_text.h"
#include "sorting/main_state.h"
#include "sorting/report_run.h"
#include "sorting/start_up.h"

namespace {

constexpr int kDone = 0;
constexpr int kRunFailed = 1;
constexpr int kBadArguments = 2;  // nothing was done

using ern::batch::PrintError;

int Run(const ern::batch::TBatchOptions& options) {
  static ern::TMainState state;  // the register of the window, 101 passports
  ern::batch::TPrintLog log(stdout);
  try {
    ern::StartUp(state, log);
    state.SortMode = options.SortMode;
    ern::ProcessReports(state, log);
  } catch (...) {
    // The log up to the error comes first, then the error.
    log.Flush();
    PrintError(ern::cp1251::ToShownUtf8(ern::FailureText(std::current_exception())));
    return kRunFailed;
  }
  log.Flush();
  if (log.Failed())
    PrintError("ern-batch: протокол не удалось вывести полностью");
  return kDone;
}

}  // namespace

namespace ern::batch {

int BatchMain(int argc, char** argv) {
#ifdef SIGPIPE
  // A reader of the log that goes away must not kill a run half-way through a report.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  ern::batch::SetUpStreams();

  const ern::batch::TBatchOptions options =
      ern::batch::ParseOptions(ern::batch::Arguments(argc, argv));
  if (!options.Error.empty()) {
    PrintError("ern-batch: " + options.Error);
    std::fputs(ern::batch::UsageText(), stderr);
    return kBadArguments;
  }
  if (options.Help || options.Version) {
    std::fputs(options.Help ? ern::batch::UsageText() : ern::batch::VersionText(), stdout);
    return std::fflush(stdout) == 0 ? kDone : kRunFailed;
  }
#ifdef _WIN32
  // The service enters its folder itself: its log is there.
  if (options.Service)
    return ern::batch::ServiceMain(options);
#endif
  if (!options.Folder.empty() && !ern::batch::ChangeFolder(options.Folder)) {
    PrintError("ern-batch: не удается перейти в папку «" + options.Folder +
               "»: " + std::strerror(errno));
    return kBadArguments;
  }
  return options.Watch ? ern::batch::WatchMain(options) : Run(options);
}

}  // namespace ern::batch
