// The run log: plain lines in the order of events. Each front end provides the sink (the window
// appends to its text box, the headless front end prints, tests collect).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ern {

class TRunLog {
 public:
  virtual ~TRunLog() = default;
  // Adds one Windows-1251 line after whatever the log holds. A lone line feed inside it belongs
  // to the line.
  virtual void Append(std::string_view line) = 0;
};

// A log that keeps its lines: for tests and for callers that show the log later.
class TMemoryLog : public TRunLog {
 public:
  void Append(std::string_view line) override { Lines.emplace_back(line); }
  std::vector<std::string> Lines;
};

}  // namespace ern
