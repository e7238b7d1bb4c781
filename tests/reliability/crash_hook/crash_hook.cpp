// Linked only into ern-batch-crashtest, never into the shipped ern-batch: before main runs, puts
// a fault platform in front of the native one that stops the process at one platform call.
//
//   ERN_CRASH_AT=N       the process ends at once (_exit, status 86) as the Nth call begins:
//                        no buffer is handed over, no destructor runs, as in a crash.
//   ERN_STOP_AT=N        the process stops itself (SIGSTOP) as the Nth call begins and goes on
//                        when it is continued: a run held in the middle of a report.
//   ERN_CUT_MOVE_AT=K    the Kth move of a file is made as a link of the new name and the
//                        process ends before the old name is removed: a move by link and
//                        unlink cut between the two.
//   ERN_CRASH_AT_MOVE=K  the process ends at once (status 86) as the Kth move of a file begins.
//   ERN_CALL_COUNT=FILE  at the end, the number of platform calls is written to FILE.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "files/cp1251.h"
#include "files/fault_platform.h"

namespace {

constexpr int kCrashed = 86;

// The on-disk form of a path of the system that names existing folders as spelled.
std::string Native(const std::string& path) {
  std::string utf8 = ern::cp1251::ToUtf8(path).value_or(path);
  for (char& c : utf8) {
    if (c == '\\')
      c = '/';
  }
  return utf8;
}

class TCrashPlatform : public ern::TFaultPlatform {
 public:
  TCrashPlatform(std::uint64_t cut_move_at, std::uint64_t crash_at_move)
      : cut_move_at_(cut_move_at), crash_at_move_(crash_at_move) {}

  ern::WinError Move(const std::string& from, const std::string& to) override {
    CutMove(from, to);
    return TFaultPlatform::Move(from, to);
  }
  ern::WinError MoveHeld(Handle h, const std::string& from, const std::string& to) override {
    CutMove(from, to);
    return TFaultPlatform::MoveHeld(h, from, to);
  }

 private:
  void CutMove(const std::string& from, const std::string& to) {
    if (++moves_ == crash_at_move_)
      _exit(kCrashed);
    if (moves_ == cut_move_at_) {
      if (link(Native(from).c_str(), Native(to).c_str()) != 0)
        _exit(kCrashed + 1);
      _exit(kCrashed);
    }
  }

  std::uint64_t cut_move_at_;
  std::uint64_t crash_at_move_;
  std::uint64_t moves_ = 0;
};

std::uint64_t NumberFrom(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
}

class TCrashHook {
 public:
  TCrashHook() {
    const std::uint64_t crash_at = NumberFrom("ERN_CRASH_AT");
    const std::uint64_t stop_at = NumberFrom("ERN_STOP_AT");
    const std::uint64_t cut_move_at = NumberFrom("ERN_CUT_MOVE_AT");
    const std::uint64_t crash_at_move = NumberFrom("ERN_CRASH_AT_MOVE");
    const char* count_file = std::getenv("ERN_CALL_COUNT");
    if (crash_at == 0 && stop_at == 0 && cut_move_at == 0 && crash_at_move == 0 &&
        count_file == nullptr)
      return;
    faults_.emplace(cut_move_at, crash_at_move);
    if (crash_at != 0) {
      faults_->CallAt(crash_at, [](ern::TFaultPlatform::Op, std::uint64_t) { _exit(kCrashed); });
    } else if (stop_at != 0) {
      faults_->CallAt(stop_at, [](ern::TFaultPlatform::Op, std::uint64_t) { raise(SIGSTOP); });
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
  std::optional<TCrashPlatform> faults_;
  std::optional<ern::TScopedPlatform> use_;
  std::string count_file_;
};

TCrashHook hook;

}  // namespace
