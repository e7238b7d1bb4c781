// A fault platform that knows which of its open files are output files (those opened with write
// access), for the tests and benchmarks that count what the output pool does with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "files/fault_platform.h"
#include "files/win_error.h"

namespace ern::test {

// Tells the pool that the process may hold most_open files open; where limit_outputs is given,
// the open of an output file fails with kTooManyOpenFiles while that many output files are open.
class TOutputFilesPlatform : public TFaultPlatform {
 public:
  explicit TOutputFilesPlatform(std::size_t most_open, std::size_t limit_outputs = SIZE_MAX,
                                TPlatform& inner = NativePlatform())
      : TFaultPlatform(inner), most_open_(most_open), limit_outputs_(limit_outputs) {}
  std::size_t MostOpenFiles() override { return most_open_; }
  WinError Open(const std::string& path, TFileAccess access, TFileCreation creation,
                Handle* out) override {
    const bool output = access == TFileAccess::Write || access == TFileAccess::ReadWrite;
    if (output && outputs_.size() >= limit_outputs_) {
      ++Refused;
      return winerr::kTooManyOpenFiles;
    }
    const WinError e = TFaultPlatform::Open(path, access, creation, out);
    if (!e && output)
      outputs_.insert(*out);
    return e;
  }
  WinError Close(Handle h) override {
    outputs_.erase(h);
    return TFaultPlatform::Close(h);
  }
  bool IsOutput(Handle h) const { return outputs_.count(h) != 0; }
  int Refused = 0;  // the opens refused for the limit

 private:
  std::size_t most_open_;
  std::size_t limit_outputs_;
  std::set<Handle> outputs_;
};

}  // namespace ern::test
