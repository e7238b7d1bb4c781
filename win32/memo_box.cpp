#include "win32/memo_box.h"

#include "win32/message_loop.h"
#include "win32/wide_text.h"

namespace ern::win32 {

bool TControlMemoBox::ChangedSinceAdd() const {
  return added_ && control_.Text().Revision() != added_revision_;
}

void TControlMemoBox::AddAtEnd(std::string_view text) {
  control_.Append(WideText(text));
  added_revision_ = control_.Text().Revision();
  added_ = true;
}

void TControlMemoBox::ShowEnd() {
  control_.ShowEnd();
  // The rest of the window as well: one restored or uncovered during a run is drawn at the log's
  // pace, not left black until the run ends.
  PaintWithoutInput();
}

}  // namespace ern::win32
