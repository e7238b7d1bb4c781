// The run log of the window: lines appended to the text box Memo1.
#pragma once

#include <QMetaObject>
#include <string_view>

#include "exchanges/run_log.h"

class QPlainTextEdit;

namespace ern {

class TMemoLog : public TRunLog {
 public:
  explicit TMemoLog(QPlainTextEdit* memo);
  ~TMemoLog() override;
  TMemoLog(const TMemoLog&) = delete;
  TMemoLog& operator=(const TMemoLog&) = delete;

  // Adds the line on a line of its own after whatever the box holds, the user's typing included,
  // and shows it at once: a run handles no window messages until it ends. A lone line feed
  // inside the line shows as a line break.
  void Append(std::string_view line) override;

 private:
  QPlainTextEdit* memo_;
  QMetaObject::Connection edits_;
  bool appending_ = false;
  // The box ends with the last line appended here, unchanged since.
  bool ends_with_own_line_ = false;
};

}  // namespace ern
