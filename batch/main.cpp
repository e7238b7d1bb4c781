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
#include "files/io_error.h"
#include "sorting/report_run.h"
#include "sorting/run_lock.h"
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

bool IsUtf8(std::string_view text) {
  int pending = 0;  // continuation bytes still due
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (pending > 0) {
      if ((byte & 0xC0) != 0x80)
        return false;
      --pending;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      pending = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      pending = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      pending = 3;
    } else if (byte >= 0x80) {
      return false;
    }
  }
  return pending == 0;
}

int Run(const ern::batch::TBatchOptions& options) {
  static ern::TMainState state;  // the register of the window, 101 passports
  ern::batch::TPrintLog log(stdout);
  try {
    ern::StartUp(state, log);
    state.SortMode = options.SortMode;
    ern::ProcessReports(state, log);
  } catch (const ern::IoError& error) {
    PrintError(ern::batch::ConsoleText(ern::ErrorText(error.Message(), error.Path())));
    return kRunFailed;
  } catch (const ern::RunBusyError& error) {
    PrintError(ern::batch::ConsoleText(ern::ErrorText(error.Message(), error.Path())));
    return kRunFailed;
  } catch (const std::exception& error) {
    // The system's own texts are Windows-1251; the library's come as UTF-8 (plain ASCII mostly).
    const std::string text = ern::ErrorText(error.what(), "");
    PrintError(IsUtf8(text) ? text : ern::batch::ConsoleText(text));
    return kRunFailed;
  } catch (...) {
    PrintError("ern-batch: неизвестная ошибка");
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
