// The run log of ern-batch: every line printed as UTF-8 the moment it is appended.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "files/run_log.h"

namespace ern::batch {

// Prints each line in UTF-8 (cp1251::ToShownUtf8: the undefined byte 0x98 as U+0098) followed by
// a line feed, so that the log of a scheduled run can be followed as it grows. A lone line feed
// inside a line is printed as it is. On a terminal every line is flushed at once; into a file or
// a pipe a line is flushed at most kFlushEvery after it was printed, whether or not another line
// follows (a report with one huge line, or a stalled pipe, must not keep the log back), so that
// a run of tens of thousands of lines does not cost a system call a line.
class TPrintLog : public TRunLog {
 public:
  static constexpr std::chrono::milliseconds kFlushEvery{50};

  explicit TPrintLog(std::FILE* out);
  ~TPrintLog() override;
  TPrintLog(const TPrintLog&) = delete;
  TPrintLog& operator=(const TPrintLog&) = delete;

  void Append(std::string_view line) override;
  // Hands every line printed so far on.
  void Flush();
  // True when some line could not be written (a closed pipe, a full disk).
  bool Failed() const { return failed_; }

 private:
  // The flusher: waits for a line printed and not yet flushed, then flushes it kFlushEvery later.
  // The stream's own lock keeps its writes and flushes apart.
  void FlushLater();

  std::FILE* out_;
  bool every_line_;
  std::atomic<bool> failed_ = false;
  std::string text_;  // the line being printed; its memory serves every line
  std::mutex mutex_;
  std::condition_variable wake_;
  bool started_ = false;    // under mutex_: the flusher runs
  bool unflushed_ = false;  // under mutex_
  bool stopping_ = false;   // under mutex_
  std::thread flusher_;
};

// Prints a UTF-8 text and a line feed on standard error at once: an error, as the window's error
// box shows it.
void PrintError(const std::string& utf8_text);
// The same on another stream (the Windows service's log file).
void PrintErrorOn(std::FILE* err, const std::string& utf8_text);

}  // namespace ern::batch
