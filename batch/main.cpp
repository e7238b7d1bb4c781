// ern-batch: one start and one report run of a working folder, without the window, for scheduled
// runs. It does what the window does from its opening to the end of one run: the exchange
// discovery, the two report folders, then the run in the chosen sort mode. The run log goes to
// standard output; an error that the window would show in its error box goes to standard error.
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
#include "exchanges/main_state.h"
#include "files/cp1251.h"
#include "sorting/failure_text.h"
#include "sorting/report_run.h"
#include "sorting/start_up.h"

namespace {

constexpr int kDone = 0;
constexpr int kRunFailed = 1;
constexpr int kBadArguments = 2;  // nothing was done

void PrintError(const std::string& utf8_text) {
  std::fputs(utf8_text.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

int Run(const ern::batch::TBatchOptions& options) {
  static ern::TMainState state;  // the register of the window, 101 passports
  ern::batch::TPrintLog log(stdout);
  try {
    ern::StartUp(state, log);
    state.SortMode = options.SortMode;
    ern::ProcessReports(state, log);
  } catch (...) {
    PrintError(ern::cp1251::ToShownUtf8(ern::FailureText(std::current_exception())));
    return kRunFailed;
  }
  if (log.Failed())
    PrintError("ern-batch: протокол не удалось вывести полностью");
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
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
  if (options.Help) {
    std::fputs(ern::batch::UsageText(), stdout);
    return std::fflush(stdout) == 0 ? kDone : kRunFailed;
  }
  if (!options.Folder.empty() && !ern::batch::ChangeFolder(options.Folder)) {
    PrintError("ern-batch: не удается перейти в папку «" + options.Folder +
               "»: " + std::strerror(errno));
    return kBadArguments;
  }
  return Run(options);
}
