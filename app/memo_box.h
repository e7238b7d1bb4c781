// Memo1 of the Qt window as the run log's text box (ui::TMemoBox over TMemoEdit).
#pragma once

#include <QtGlobal>
#include <string_view>

#include "ui/memo_log.h"

namespace ern {

class TMemoEdit;

class TMemoEditBox : public ui::TMemoBox {
 public:
  // The box takes its text box once that is built.
  void Attach(TMemoEdit* edit) { edit_ = edit; }

  bool EndsWithEmptyLine() const override;
  bool ChangedSinceAdd() const override;
  void AddAtEnd(std::string_view text) override;
  void ShowEnd() override;

 private:
  TMemoEdit* edit_ = nullptr;
  quint64 revision_ = 0;  // the text box's revision after the last AddAtEnd
};

}  // namespace ern
