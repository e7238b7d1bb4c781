// The run log of the window: lines appended to the text box Memo1.
#pragma once

#include <string_view>

#include "exchanges/run_log.h"

class QPlainTextEdit;

namespace ern {

class TMemoLog : public TRunLog {
 public:
  explicit TMemoLog(QPlainTextEdit* memo) : memo_(memo) {}

  // Adds the line on a line of its own after whatever the box holds, the user's typing included,
  // and shows it at once: a run handles no window messages until it ends. A lone line feed
  // inside the line shows as a line break.
  void Append(std::string_view line) override;

 private:
  QPlainTextEdit* memo_;
};

}  // namespace ern
