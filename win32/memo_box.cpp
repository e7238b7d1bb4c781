#include "win32/memo_box.h"

#include <string>

#include "win32/message_loop.h"
#include "win32/wide_text.h"

namespace ern::win32 {

TEditMemoBox::TEditMemoBox(HWND edit) : edit_(edit) {
  SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
}

bool TEditMemoBox::EndsWithEmptyLine() const {
  const LRESULT lines = SendMessageW(edit_, EM_GETLINECOUNT, 0, 0);
  const LRESULT last_start = SendMessageW(edit_, EM_LINEINDEX, lines - 1, 0);
  return last_start < 0 || SendMessageW(edit_, EM_LINELENGTH, last_start, 0) == 0;
}

void TEditMemoBox::AddAtEnd(std::string_view text) {
  const std::wstring wide = WideLines(text);
  adding_ = true;
  const int end = GetWindowTextLengthW(edit_);
  SendMessageW(edit_, EM_SETSEL, end, end);
  SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
  adding_ = false;
  changed_ = false;
}

void TEditMemoBox::ShowEnd() {
  SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  UpdateWindow(edit_);
  // The rest of the window as well: one restored or uncovered during a run is drawn at the log's
  // pace, not left black until the run ends.
  PaintWithoutInput();
}

void TEditMemoBox::Changed() {
  if (!adding_)
    changed_ = true;
}

}  // namespace ern::win32
