// Memo1 on Windows: the run log's text box over a multiline edit control.
#pragma once

#include <windows.h>

#include <string_view>

#include "ui/memo_log.h"

namespace ern::win32 {

class TEditMemoBox : public ui::TMemoBox {
 public:
  // The box takes text of any length: the edit control's own limit (32,767 characters, where it
  // would stop taking the log's lines) is raised to the largest it knows.
  explicit TEditMemoBox(HWND edit);

  bool EndsWithEmptyLine() const override;
  bool ChangedSinceAdd() const override { return changed_; }
  // One insertion at the end, however many lines the text holds; a line feed becomes the CR LF
  // of the control.
  void AddAtEnd(std::string_view text) override;
  // Scrolls the end into view and paints the box now, and whatever else of the window needs it.
  void ShowEnd() override;

  // The parent forwards the control's EN_CHANGE here: a change that AddAtEnd did not make is the
  // user's.
  void Changed();

 private:
  HWND edit_;
  bool adding_ = false;
  bool changed_ = false;
};

}  // namespace ern::win32
