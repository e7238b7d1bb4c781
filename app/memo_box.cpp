/*
 * Passes the run log's calls on to the attached text box, so Attach must come first, and compares
 * revisions to notice changes made since the last append.
 */
#include "app/memo_box.h"

#include "app/memo_edit.h"
#include "app/system_text.h"

namespace ern {

bool TMemoEditBox::EndsWithEmptyLine() const {
  return edit_->EndsWithEmptyLine();
}

bool TMemoEditBox::ChangedSinceAdd() const {
  return edit_->Revision() != revision_;
}

void TMemoEditBox::AddAtEnd(std::string_view text) {
  edit_->AppendText(SystemText(text));
  revision_ = edit_->Revision();
}

void TMemoEditBox::ShowEnd() {
  edit_->ShowEnd();
  if (after_show_)
    after_show_();
}

}  // namespace ern
