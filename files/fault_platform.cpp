/*
 * Passes platform operations on to the inner platform, after Count has numbered each call and
 * decided whether the armed fault or callback is due. The forwarding methods are generated from
 * the operation list, and their kind settles whether a failed call still reaches the inner
 * platform. One fault or callback is armed at a time, since arming starts with Disarm, and it
 * fires once.
 */
#include "files/fault_platform.h"

#include <utility>

namespace ern {

const char* TFaultPlatform::OpName(Op op) {
#define ERN_OP_TEXT(Name, Result, Parameters, Arguments, Kind) #Name,
  static constexpr std::array<const char*, kOpCount> kNames = {
      ERN_PLATFORM_OPERATIONS(ERN_OP_TEXT)};
#undef ERN_OP_TEXT
  return kNames[static_cast<std::size_t>(op)];
}

void TFaultPlatform::FailAt(std::uint64_t n, WinError code) {
  Disarm();
  // Stored as an absolute call number: after 5 calls, n = 3 gives 8. With n = 0 the number is
  // already past, or 0, so nothing fires.
  at_ = calls_ + n;
  code_ = code;
}

void TFaultPlatform::FailAt(Op op, std::uint64_t n, WinError code) {
  Disarm();
  per_op_fault_ = true;
  only_op_ = op;
  at_ = per_op_[static_cast<std::size_t>(op)] + n;
  code_ = code;
}

void TFaultPlatform::CallAt(std::uint64_t n, Callback callback) {
  Disarm();
  at_ = calls_ + n;
  callback_ = std::move(callback);
}

void TFaultPlatform::Disarm() {
  at_ = 0;
  per_op_fault_ = false;
  code_ = winerr::kSuccess;
  callback_ = nullptr;
  fired_ = false;
}

void TFaultPlatform::ResetCounts() {
  // An armed fault keeps its distance from now.
  if (at_ != 0) {
    // An at_ of 8 after 5 calls becomes 3, counted from zero again.
    at_ -= per_op_fault_ ? per_op_[static_cast<std::size_t>(only_op_)] : calls_;
  }
  calls_ = 0;
  per_op_.fill(0);
}

WinError TFaultPlatform::Count(Op op) {
  const std::uint64_t call = ++calls_;
  const std::uint64_t op_call = ++per_op_[static_cast<std::size_t>(op)];
  if (at_ == 0 || fired_)
    return winerr::kSuccess;
  if (per_op_fault_ ? (op != only_op_ || op_call != at_) : call != at_)
    return winerr::kSuccess;
  // Set before the callback runs, so calls that the callback itself makes through this platform
  // are counted but cannot fire it again.
  fired_ = true;
  fired_op_ = op;
  if (callback_) {
    callback_(op, call);
    return winerr::kSuccess;
  }
  return code_;
}

// A failed call does nothing and gives its code.
#define ERN_FAULT_Plain(Name, Result, Parameters, Arguments) \
  Result TFaultPlatform::Name Parameters {                   \
    if (const WinError e = Count(Op::Name))                  \
      return e;                                              \
    return inner_.Name Arguments;                            \
  }
// A failed call lets its handle go all the same, and gives its code.
#define ERN_FAULT_Releases(Name, Result, Parameters, Arguments) \
  Result TFaultPlatform::Name Parameters {                      \
    const WinError e = Count(Op::Name);                         \
    const WinError released = inner_.Name Arguments;            \
    return e ? e : released;                                    \
  }
// Expands to nothing: operations of this kind need a hand-written body, as FindEnd and Read have
// below.
#define ERN_FAULT_Own(Name, Result, Parameters, Arguments)
#define ERN_FAULT(Name, Result, Parameters, Arguments, Kind) \
  ERN_FAULT_##Kind(Name, Result, Parameters, Arguments)
ERN_PLATFORM_OPERATIONS(ERN_FAULT)
#undef ERN_FAULT
#undef ERN_FAULT_Own
#undef ERN_FAULT_Releases
#undef ERN_FAULT_Plain

// The end of a listing cannot fail: it is counted, and lets its handle go.
void TFaultPlatform::FindEnd(FindHandle h) {
  // The code is dropped, so a fault that lands here is used up without the caller seeing it; a
  // callback still runs.
  Count(Op::FindEnd);
  inner_.FindEnd(h);
}

// A failed read read nothing.
WinError TFaultPlatform::Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) {
  if (const WinError e = Count(Op::Read)) {
    *got = 0;
    return e;
  }
  return inner_.Read(h, buf, size, got);
}

}  // namespace ern
