#include "win32/memo_log.h"

#include "win32/wide_text.h"

namespace ern::win32 {

TMemoLog::TMemoLog(HWND memo) : memo_(memo) {
  // The default limit of 32,767 characters would stop the log in the middle of a long run; 0
  // raises it to the largest the control knows.
  SendMessageW(memo_, EM_SETLIMITTEXT, 0, 0);
}

bool TMemoLog::NeedsBreak() const {
  if (!pending_.empty() || ends_with_own_line_)
    return true;
  const LRESULT lines = SendMessageW(memo_, EM_GETLINECOUNT, 0, 0);
  const LRESULT last_start = SendMessageW(memo_, EM_LINEINDEX, lines - 1, 0);
  return last_start >= 0 && SendMessageW(memo_, EM_LINELENGTH, last_start, 0) > 0;
}

void TMemoLog::Append(std::string_view line) {
  if (NeedsBreak())
    pending_ += L"\r\n";
  pending_ += WideLines(line);
  ends_with_own_line_ = true;
  if (std::chrono::steady_clock::now() - last_flush_ >= kFlushInterval)
    Flush();
}

void TMemoLog::Flush() {
  if (pending_.empty())
    return;
  inserting_ = true;
  const int end = GetWindowTextLengthW(memo_);
  SendMessageW(memo_, EM_SETSEL, end, end);
  SendMessageW(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pending_.c_str()));
  SendMessageW(memo_, EM_SCROLLCARET, 0, 0);
  inserting_ = false;
  pending_.clear();
  // The run handles no messages: paint now.
  UpdateWindow(memo_);
  last_flush_ = std::chrono::steady_clock::now();
}

void TMemoLog::Changed() {
  if (!inserting_)
    ends_with_own_line_ = false;
}

}  // namespace ern::win32
