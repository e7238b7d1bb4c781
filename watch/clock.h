// The watcher's sense of time: a steady clock for what is due when, and the wall clock for the
// line that heads each run in the log. Tests put a clock of their own in its place.
#pragma once

#include <chrono>
#include <string>

namespace ern::watch {

using TTime = std::chrono::steady_clock::time_point;
using TDuration = std::chrono::steady_clock::duration;

class TClock {
 public:
  virtual ~TClock() = default;
  virtual TTime Now() = 0;
  // The local date and time, "01.03.2024 08:15:32", as the staff read dates in the reports.
  virtual std::string Stamp() = 0;
};

class TSystemClock : public TClock {
 public:
  TTime Now() override { return std::chrono::steady_clock::now(); }
  std::string Stamp() override;
};

}  // namespace ern::watch
