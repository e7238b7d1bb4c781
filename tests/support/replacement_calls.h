// The platform calls of the output pool's slot replacements in a whole run, counted through the
// fault platform (the same on every platform, since the pool and the text files make them): the
// test that holds the calls to what the behaviour needs and the benchmark that reports how few a
// replacement takes read them alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/cp1251.h"
#include "files/fault_platform.h"
#include "files/run_log.h"
#include "tests/support/output_files_platform.h"

namespace ern::test {

using TCallCounts = std::array<std::uint64_t, TFaultPlatform::kOpCount>;

inline std::uint64_t Of(const TCallCounts& calls, TFaultPlatform::Op op) {
  return calls[static_cast<std::size_t>(op)];
}

// Counts besides: the reads of output files.
class TOutputReadsPlatform : public TOutputFilesPlatform {
 public:
  explicit TOutputReadsPlatform(std::size_t most_open) : TOutputFilesPlatform(most_open) {}
  WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) override {
    OutputReads += IsOutput(h) ? 1 : 0;
    return TOutputFilesPlatform::Read(h, buf, size, got);
  }
  std::uint64_t OutputReads = 0;
};

// What one replacement cost: the calls since the replacement before, and the reads of output
// files among them.
struct TReplacementCalls {
  TCallCounts Calls{};
  std::uint64_t OutputReads = 0;
};

// A run log that notes the platform's counts at every "Заменен" line, and hands every line on to
// `also` where one is given.
class TReplacementLog : public TRunLog {
 public:
  explicit TReplacementLog(const TOutputReadsPlatform& platform, TRunLog* also = nullptr)
      : platform_(platform), also_(also) {}
  void Append(std::string_view line) override {
    if (also_ != nullptr)
      also_->Append(line);
    static const std::string kReplaced = *cp1251::FromUtf8("Заменен ");
    if (line.substr(0, kReplaced.size()) != kReplaced)
      return;
    TCallCounts now{};
    for (std::size_t op = 0; op < TFaultPlatform::kOpCount; ++op)
      now[op] = platform_.Calls(static_cast<TFaultPlatform::Op>(op));
    at_.push_back(now);
    output_reads_at_.push_back(platform_.OutputReads);
  }

  // For a run over two reports of the same keys: the replacements of the second report after its
  // first (which reads the report ahead).
  std::vector<TReplacementCalls> OfTheSecondReport() const {
    std::vector<TReplacementCalls> second;
    for (std::size_t i = at_.size() / 2 + 2; i < at_.size(); ++i) {
      TReplacementCalls one;
      for (std::size_t op = 0; op < TFaultPlatform::kOpCount; ++op)
        one.Calls[op] = at_[i][op] - at_[i - 1][op];
      one.OutputReads = output_reads_at_[i] - output_reads_at_[i - 1];
      second.push_back(one);
    }
    return second;
  }

 private:
  const TOutputReadsPlatform& platform_;
  TRunLog* also_;
  std::vector<TCallCounts> at_;
  std::vector<std::uint64_t> output_reads_at_;
};

}  // namespace ern::test
