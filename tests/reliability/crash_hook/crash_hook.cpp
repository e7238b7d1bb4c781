// Linked only into ern-batch-crashtest, never into the shipped ern-batch: before main runs, puts
// a fault platform in front of the native one that stops the process at one platform call.
//
//   ERN_CRASH_AT=N       the process ends at once (_exit, status 86) as the Nth call begins:
//                        no buffer is handed over, no destructor runs, as in a crash.
//   ERN_STOP_AT=N        the process stops itself (SIGSTOP) as the Nth call begins and goes on
//                        when it is continued: a run held in the middle of a report.
//   ERN_CALL_COUNT=FILE  at the end, the number of platform calls is written to FILE.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "files/fault_platform.h"

namespace {

constexpr int kCrashed = 86;

std::uint64_t NumberFrom(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
}

class TCrashHook {
 public:
  TCrashHook() {
    const std::uint64_t crash_at = NumberFrom("ERN_CRASH_AT");
    const std::uint64_t stop_at = NumberFrom("ERN_STOP_AT");
    const char* count_file = std::getenv("ERN_CALL_COUNT");
    if (crash_at == 0 && stop_at == 0 && count_file == nullptr)
      return;
    faults_.emplace();
    if (crash_at != 0) {
      faults_->CallAt(crash_at, [](ern::FaultPlatform::Op, std::uint64_t) { _exit(kCrashed); });
    } else if (stop_at != 0) {
      faults_->CallAt(stop_at, [](ern::FaultPlatform::Op, std::uint64_t) { raise(SIGSTOP); });
    }
    use_.emplace(*faults_);
    if (count_file != nullptr)
      count_file_ = count_file;
  }
  ~TCrashHook() {
    use_.reset();
    if (!count_file_.empty() && faults_) {
      if (std::FILE* out = std::fopen(count_file_.c_str(), "w")) {
        std::fprintf(out, "%llu\n", static_cast<unsigned long long>(faults_->Calls()));
        std::fclose(out);
      }
    }
  }
  TCrashHook(const TCrashHook&) = delete;
  TCrashHook& operator=(const TCrashHook&) = delete;

 private:
  std::optional<ern::FaultPlatform> faults_;
  std::optional<ern::ScopedPlatform> use_;
  std::string count_file_;
};

TCrashHook hook;

}  // namespace
