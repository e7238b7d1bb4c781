// A platform for tests: forwards every operation to another platform (the native one unless
// told otherwise), counts the calls, and can make one chosen call fail or run a callback first.
//
//   TFaultPlatform faults;
//   TScopedPlatform use(faults);
//   faults.FailAt(3, winerr::kDiskFull);   // the third call from now fails so
//
// Counting starts at 1 with the first call after construction or ResetCounts(), over all
// operations together (FailAt) or over one operation (FailAt with an Op). A failing call does
// nothing and gives the code, except Close, ReleaseLock and FindEnd: they still release what they
// were given (the contract says the handle is gone), and Close and ReleaseLock then report the
// code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "files/platform.h"
#include "files/platform_operations.h"

namespace ern {

class TFaultPlatform : public TPlatform {
 public:
#define ERN_OP_NAME(Name, Result, Parameters, Arguments, Kind) Name,
  enum class Op { ERN_PLATFORM_OPERATIONS(ERN_OP_NAME) };
#undef ERN_OP_NAME
#define ERN_OP_ONE(Name, Result, Parameters, Arguments, Kind) +1
  static constexpr std::size_t kOpCount = 0 ERN_PLATFORM_OPERATIONS(ERN_OP_ONE);
#undef ERN_OP_ONE
  static const char* OpName(Op op);

  using Callback = std::function<void(Op op, std::uint64_t call)>;

  explicit TFaultPlatform(TPlatform& inner = NativePlatform()) : inner_(inner) {}
  // Wraps another fault platform (the counts of both go on); fault platforms are never copied.
  explicit TFaultPlatform(TFaultPlatform& inner) : inner_(inner) {}
  TFaultPlatform(const TFaultPlatform&) = delete;
  TFaultPlatform& operator=(const TFaultPlatform&) = delete;

  // The nth call of all operations fails with code (0 disarms).
  void FailAt(std::uint64_t n, WinError code);
  // The nth call of one operation fails with code.
  void FailAt(Op op, std::uint64_t n, WinError code);
  // At the nth call of all operations, callback runs before the call goes ahead as usual (a crash
  // test ends the process there).
  void CallAt(std::uint64_t n, Callback callback);
  void Disarm();

  // Whether the armed fault or callback has happened.
  bool Fired() const {
    return fired_;
  }
  // The operation of the call that fired.
  Op FiredOp() const {
    return fired_op_;
  }

  std::uint64_t Calls() const {
    return calls_;
  }
  std::uint64_t Calls(Op op) const {
    return per_op_[static_cast<std::size_t>(op)];
  }
  void ResetCounts();

  ERN_PLATFORM_OPERATIONS(ERN_PLATFORM_OVERRIDE)
  // Not counted: it touches no file.
  std::size_t MostOpenFiles() override {
    return inner_.MostOpenFiles();
  }

 protected:
  TPlatform& Inner() {
    return inner_;
  }
  // Counts one call of op; gives the code it must fail with, or success.
  WinError Count(Op op);

 private:
  TPlatform& inner_;
  std::uint64_t calls_ = 0;
  std::array<std::uint64_t, kOpCount> per_op_{};
  // The armed fault: at call number at_ (of all operations, or of only_op_ where set).
  std::uint64_t at_ = 0;
  bool per_op_fault_ = false;
  Op only_op_ = Op::Open;
  WinError code_;
  Callback callback_;
  bool fired_ = false;
  Op fired_op_ = Op::Open;
};

}  // namespace ern
