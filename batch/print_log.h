// The run log of ern-batch: every line printed as UTF-8 the moment it is appended.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "exchanges/run_log.h"

namespace ern::batch {

// Prints each line in UTF-8 (cp1251::ToShownUtf8: the undefined byte 0x98 as U+0098) followed by
// a line feed, and flushes it, so that the log of a scheduled run can be followed as it grows. A
// lone line feed inside a line is printed as it is.
class TPrintLog : public TRunLog {
 public:
  explicit TPrintLog(std::FILE* out) : out_(out) {}
  void Append(std::string_view line) override;
  // True when some line could not be written (a closed pipe, a full disk).
  bool Failed() const { return failed_; }

 private:
  std::FILE* out_;
  bool failed_ = false;
};

}  // namespace ern::batch
