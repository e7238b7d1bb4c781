// Memo1 on Windows as the run log needs it: the log's text box over the window's own text box.
#pragma once

#include <string>
#include <string_view>

#include "ui/memo_log.h"
#include "win32/memo_control.h"

namespace ern::win32 {

class TControlMemoBox : public ui::TMemoBox {
 public:
  explicit TControlMemoBox(TMemoControl& control) : control_(control) {}

  bool EndsWithEmptyLine() const override { return control_.Text().EndsWithEmptyLine(); }
  bool ChangedSinceAdd() const override;
  // A line feed (and a lone CR) is a line break; the bytes reach the box as the window shows
  // Windows-1251.
  void AddAtEnd(std::string_view text) override;
  // Scrolls the end into view and paints the box now, and whatever else of the window needs it.
  void ShowEnd() override;

 private:
  TMemoControl& control_;
  // The text of a batch as the box takes it; its memory serves from batch to batch, since a run
  // of a million lines hands over batches of many thousands.
  std::wstring wide_;
  unsigned long long added_revision_ = 0;
  bool added_ = false;
};

}  // namespace ern::win32
