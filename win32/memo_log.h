// The run log of the window on Windows: lines appended to the multiline edit control Memo1.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>

#include "exchanges/run_log.h"

namespace ern::win32 {

class TMemoLog : public TRunLog {
 public:
  // How long appended lines may wait before they go into the box and are painted. A run handles
  // no window messages: the box shows what it is given here at most this late, and a run of a
  // million lines pays for a few hundred insertions and paints, not a million.
  static constexpr std::chrono::milliseconds kFlushInterval{40};

  // The box takes text of any length (the edit control's own limit is raised).
  explicit TMemoLog(HWND memo);

  // Adds the line on a line of its own after whatever the box holds, the user's typing included.
  // A lone line feed inside the line shows as a line break.
  void Append(std::string_view line) override;

  // Puts the lines still waiting into the box, brings its end into view and paints it.
  void Flush();

  // The parent forwards the box's EN_CHANGE here: a change that this log did not make is the
  // user's.
  void Changed();

 private:
  // Whether the next line starts with a line break: always after a line of this log; after the
  // user's text unless its last line is empty.
  bool NeedsBreak() const;

  HWND memo_;
  std::wstring pending_;
  std::chrono::steady_clock::time_point last_flush_{};
  bool inserting_ = false;
  // The box ends with the last line appended here, unchanged since.
  bool ends_with_own_line_ = false;
};

}  // namespace ern::win32
