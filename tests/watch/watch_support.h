// The watcher driven by a test: a clock that moves only when the test says, a folder watch whose
// every wait is one step of the test (it changes the folder, tells of changes, lets time pass,
// asks for the stop), and an output that keeps what the watcher said and when. The folder, the
// core and the platform are the real ones.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/work_folder.h"
#include "watch/clock.h"
#include "watch/folder_watch.h"
#include "watch/watcher.h"

namespace ern::test {

using namespace std::chrono_literals;
using watch::TDuration;
using watch::TFolderChanges;
using watch::TTime;

class TFakeClock : public watch::TClock {
 public:
  TTime Now() override { return now_; }
  std::string Stamp() override { return "T+" + std::to_string(Millis()) + "ms"; }
  void Advance(TDuration by) { now_ += by; }
  // Milliseconds since the clock began.
  long long Millis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - TTime{}).count();
  }

 private:
  TTime now_{};
};

// The world around the watcher as a timeline: at given times of the fake clock the test changes
// the folder and the system tells of changes (or not: writes, a network folder), or asks for the
// stop. A wait of the watcher lets the clock run to its deadline or to the next event that tells
// of a change, whichever comes first.
class TFakeWatch : public watch::TFolderWatch {
 public:
  // What an event tells the watcher; an empty one tells nothing (the wait goes on).
  using TEvent = std::function<TFolderChanges()>;

  explicit TFakeWatch(TFakeClock& clock) : clock_(clock) {}

  // At `at` from the start of the clock (events at one time run in the order given).
  void At(TDuration at, TEvent event);
  // The stop is asked for at `at`.
  void StopAt(TDuration at);

  TWake Wait(std::chrono::milliseconds timeout, TFolderChanges* changes) override;
  bool StopRequested() override { return stop_; }
  void RequestStop() { stop_ = true; }

  // Every timeout the watcher asked for, with the clock's time at each wait (milliseconds).
  std::vector<std::chrono::milliseconds> Timeouts;
  std::vector<long long> WaitTimes;

 private:
  struct TTimed {
    TTime At;
    TEvent Event;
  };
  TFakeClock& clock_;
  std::vector<TTimed> events_;  // in the order of their times
  bool stop_ = false;
};

// Told changes of "ОТЧЕТЫ" (UTF-8 names), of "Старые", of the passports.
TFolderChanges ReportsChanged(const std::vector<std::string>& names);
TFolderChanges ArchiveChanged(const std::vector<std::string>& names);
TFolderChanges ExchangesChanged();

// What the watcher said: the lines of the log and the errors (UTF-8), each with the fake time.
class TMemoryOutput : public watch::TWatchOutput {
 public:
  explicit TMemoryOutput(TFakeClock& clock) : clock_(clock) {}
  void Append(std::string_view line) override;
  void Error(std::string_view text) override;
  void Flush() override { ++Flushes; }

  // How many lines hold text.
  int Count(std::string_view text) const;
  // The fake time of the first line that holds text; -1 where none does.
  long long TimeOf(std::string_view text) const;
  std::string All() const;

  std::vector<std::string> Lines;
  std::vector<long long> LineTimes;
  std::vector<std::string> Errors;
  int Flushes = 0;
  // Runs after each line is kept (a test that acts at a line of the run).
  std::function<void(const std::string&)> OnLine;
  // Runs once the lines come to kMostLines: a watcher that never ends.
  static constexpr std::size_t kMostLines = 100000;
  std::function<void()> TooMuch;

 private:
  TFakeClock& clock_;
};

// The message and the path of an error's text (UTF-8), without the line for the clerk below them.
std::string MessageAndPath(const std::string& text);

// A record line (UTF-8) of a call on the given date: the hundred at columns 23 to 27.
std::string Record(std::string_view date, std::string_view hundred, int n);
// A report's Windows-1251 bytes: a header line, the record lines, a total line, CR LF each.
std::string ReportOf(const std::vector<std::string>& records);

// The record lines (Windows-1251) of the files of a folder, sorted; a missing folder has none.
std::vector<std::string> RecordsIn(const std::string& folder);
// The record lines (Windows-1251) of report bytes, in order.
std::vector<std::string> RecordsOf(const std::string& bytes);

// Every record line of the reports named (files in "ОТЧЕТЫ/Старые"), and nothing else, exactly
// once in the output files: gtest failures otherwise.
void ExpectOutputsHoldOnce(const std::vector<std::string>& archived_reports);

// Writes a file bit by bit, holding it open for writing in between as a slow transfer does: the
// system's sharing (share modes on Windows, the read lease on Linux) sees a writer.
class TSlowWriter {
 public:
  explicit TSlowWriter(const std::string& path);
  ~TSlowWriter();
  TSlowWriter(const TSlowWriter&) = delete;
  TSlowWriter& operator=(const TSlowWriter&) = delete;
  void Write(std::string_view bytes);
  void Close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace ern::test
