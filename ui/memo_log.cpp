#include "ui/memo_log.h"

#include <algorithm>

namespace ern::ui {

TMemoLog::TMemoLog(TMemoBox& box, Now now) : box_(box), now_(now) {}

void TMemoLog::Append(std::string_view line) {
  // Waiting lines are the log's own: they end the text that the box is about to hold. Otherwise
  // the box tells whether the log's last line still ends it.
  const bool own_line_last = lines_waiting_ || (appended_ && !box_.ChangedSinceAdd());
  if (own_line_last || !box_.EndsWithEmptyLine())
    waiting_ += '\n';
  waiting_ += line;
  lines_waiting_ = true;
  appended_ = true;
  if (now_() - shown_ >= wait_)
    ShowAppended();
}

void TMemoLog::ShowAppended() {
  const Clock::time_point started = now_();
  if (lines_waiting_) {
    box_.AddAtEnd(waiting_);
    waiting_.clear();
    lines_waiting_ = false;
    unshown_ = true;
  }
  if (!unshown_)
    return;
  box_.ShowEnd();
  unshown_ = false;
  // Counted from the end of the drawing, so that a slow display costs a share of the run, not
  // the whole of it; the share stays small where the drawing grows slow.
  shown_ = now_();
  wait_ = std::clamp<Clock::duration>((shown_ - started) * kShowCostFactor, kShowInterval,
                                      kLongestWait);
}

}  // namespace ern::ui
