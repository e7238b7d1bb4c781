#include "batch/watch_main.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "batch/console.h"
#include "batch/print_log.h"
#include "files/cp1251.h"
#include "files/folders.h"
#include "sorting/failure_text.h"
#include "watch/clock.h"
#include "watch/folder_watch.h"
#include "watch/stop_request.h"
#include "watch/watcher.h"

namespace ern::batch {

namespace {

constexpr int kWatchFailed = 1;

// The log on one stream, an error on another (or the same) after every line before it.
class TPrintedWatchOutput : public watch::TWatchOutput {
 public:
  TPrintedWatchOutput(std::FILE* out, std::FILE* err, const std::function<void()>& after_flush)
      : log_(out), err_(err), after_flush_(after_flush) {}
  void Append(std::string_view line) override { log_.Append(line); }
  void Error(std::string_view text) override {
    log_.Flush();
    PrintErrorOn(err_, cp1251::ToShownUtf8(text));
  }
  void Flush() override {
    log_.Flush();
    if (after_flush_)
      after_flush_();
  }
  bool Failed() const { return log_.Failed(); }
  std::FILE* Err() const { return err_; }

 private:
  TPrintLog log_;
  std::FILE* err_;
  const std::function<void()>& after_flush_;
};

}  // namespace

int Watch(const TBatchOptions& options, watch::TStopRequest& stop, std::FILE* out, std::FILE* err,
          const std::function<void()>& after_flush) {
  watch::TWatchSettings settings;
  settings.SortMode = options.SortMode;
  settings.Settle = options.Settle;
  watch::TSystemClock clock;
  const std::unique_ptr<watch::TFolderWatch> folder = watch::SystemFolderWatch(stop);
  TPrintedWatchOutput output(out, err, after_flush);
  {
    watch::TWatcher watcher(settings, clock, *folder, output);
    watcher.Run();
  }
  output.Flush();
  if (output.Failed())
    PrintErrorOn(err, "ern-batch: протокол не удалось вывести полностью");
  return 0;
}

namespace {

int WatchUntilStopped(const TBatchOptions& options) {
  // First of all: a stop asked for during the start is not lost.
  watch::TStopRequest stop;
  if (IsTerminal(stdout)) {
#ifdef _WIN32
    const char* how = "Ctrl+C или Ctrl+Break";
#else
    const char* how = "Ctrl+C";
#endif
    const std::string line = "ern-batch: отчеты папки «" +
                             cp1251::ToShownUtf8(WorkingFolderPath()) +
                             "» обрабатываются по мере поступления; остановка: " + how + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
  const int status = Watch(options, stop, stdout, stderr);
  stop.Finished();
  return status;
}

}  // namespace

int WatchMain(const TBatchOptions& options) {
  try {
    return WatchUntilStopped(options);
  } catch (...) {
    // What the watcher cannot go on after (the stop requests not to be had, no memory): said,
    // with the status of a failure, which a service manager answers with a restart.
    PrintError("ern-batch: " + cp1251::ToShownUtf8(FailureText(std::current_exception())));
    return kWatchFailed;
  }
}

}  // namespace ern::batch
