// Memo1 of the Qt window as the run log's text box (ui::TMemoBox over TMemoEdit).
#pragma once

#include <QtGlobal>
#include <functional>
#include <string_view>
#include <utility>

#include "ui/memo_log.h"

namespace ern {

class TMemoEdit;

class TMemoEditBox : public ui::TMemoBox {
 public:
  // The box takes its text box once that is built; after_show runs after each drawing of it.
  void Attach(TMemoEdit* edit, std::function<void()> after_show = {}) {
    edit_ = edit;
    after_show_ = std::move(after_show);
  }

  bool EndsWithEmptyLine() const override;
  bool ChangedSinceAdd() const override;
  void AddAtEnd(std::string_view text) override;
  void ShowEnd() override;

 private:
  TMemoEdit* edit_ = nullptr;
  std::function<void()> after_show_;
  quint64 revision_ = 0;  // the text box's revision after the last AddAtEnd
};

}  // namespace ern
