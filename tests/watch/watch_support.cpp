/*
 * Runs a watcher on made-up time and checks what it leaves behind. Tests queue events by time, and
 * each wait of the watcher plays them in order, moving the shared clock as it goes, so minutes
 * pass without real waiting. The output stamps what it is told with that same clock, which lets a
 * test compare a line's time with an event's. The remaining helpers build report bytes, pick the
 * record lines back out of files and compare archive with outputs, and hold a file open as a
 * writer does.
 */
#include "tests/watch/watch_support.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <share.h>
#endif

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace ern::test {

namespace fs = std::filesystem;

namespace {

// The system's telling of the names (UTF-8, as the tests write them), without a folder yet.
TFolderChanges NamesTold(const std::vector<std::string>& names) {
  TFolderChanges changes;
  for (const std::string& name : names)
    changes.Names.insert(W(name));
  return changes;
}

}  // namespace

void TFakeWatch::At(TDuration at, TEvent event) {
  const TTime when = TTime{} + at;
  // The first event strictly later than the new one marks the place, so events at equal times keep
  // the order they were added in.
  auto place = std::upper_bound(events_.begin(), events_.end(), when,
                                [](TTime t, const TTimed& timed) { return t < timed.At; });
  events_.insert(place, TTimed{when, std::move(event)});
}

void TFakeWatch::StopAt(TDuration at) {
  At(at, [this] {
    stop_ = true;
    return TFolderChanges{};
  });
}

// With a 60 s timeout at 0 s, a silent event at 1 s and a telling one at 10 s, both run and the
// wait returns Changes at 10 s. An event exactly at the deadline still runs before Deadline is
// returned.
watch::TFolderWatch::TWake TFakeWatch::Wait(std::chrono::milliseconds timeout,
                                            TFolderChanges* changes) {
  Timeouts.push_back(timeout);
  WaitTimes.push_back(clock_.Millis());
  // A watcher that waits without end (no events left, no stop asked for) is stopped: the test
  // then fails by what the folder holds. So is one that spins.
  if (Timeouts.size() > 100000)
    stop_ = true;
  const TTime deadline = clock_.Now() + timeout;
  while (!stop_ && !events_.empty() && events_.front().At <= deadline) {
    TTimed next = std::move(events_.front());
    // Taken off the queue before it runs, so an event may itself call At without disturbing the
    // one in hand.
    events_.erase(events_.begin());
    // An event already overdue runs at the present time; the clock is never turned back here.
    if (next.At > clock_.Now())
      clock_.Advance(next.At - clock_.Now());
    const TFolderChanges told = next.Event();
    changes->Merge(told);
    if (told.Any())
      return TWake::Changes;
  }
  if (stop_)
    return TWake::Stop;
  // The clock stays at the last event, so a test that needs later time to pass must queue
  // something there, such as StopAt.
  if (events_.empty()) {
    stop_ = true;  // nothing more will happen
    return TWake::Stop;
  }
  clock_.Advance(deadline - clock_.Now());
  return TWake::Deadline;
}

TFolderChanges ReportsChanged(const std::vector<std::string>& names) {
  TFolderChanges changes = NamesTold(names);
  changes.Reports = true;
  return changes;
}

TFolderChanges ArchiveChanged(const std::vector<std::string>& names) {
  TFolderChanges changes = NamesTold(names);
  changes.Archive = true;
  return changes;
}

TFolderChanges ExchangesChanged() {
  TFolderChanges changes;
  changes.Exchanges = true;
  return changes;
}

void TMemoryOutput::Append(std::string_view line) {
  Lines.push_back(U(line));
  // Kept before OnLine runs, so the handler finds the line and its time at the same index.
  LineTimes.push_back(clock_.Millis());
  if (OnLine)
    OnLine(Lines.back());
  if (Lines.size() >= kMostLines && TooMuch)
    TooMuch();
}

void TMemoryOutput::Error(std::string_view text) {
  Errors.push_back(U(text));
  if (Errors.size() >= kMostLines && TooMuch)
    TooMuch();
}

int TMemoryOutput::Count(std::string_view text) const {
  // Counts lines, not occurrences: a line holding the text twice adds one. Errors are not
  // searched.
  return static_cast<int>(std::count_if(Lines.begin(), Lines.end(), [&](const std::string& line) {
    return line.find(text) != std::string::npos;
  }));
}

long long TMemoryOutput::TimeOf(std::string_view text) const {
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (Lines[i].find(text) != std::string::npos)
      return LineTimes[i];
  }
  return -1;
}

std::string TMemoryOutput::All() const {
  std::string all;
  for (const std::string& line : Lines)
    all += line + "\n";
  for (const std::string& error : Errors)
    all += "error: " + error + "\n";
  return all;
}

std::string MessageAndPath(const std::string& text) {
  const std::size_t first = text.find('\n');
  if (first == std::string::npos)
    return text;
  // "a\nb\nc" gives "a\nb"; with no second line break the whole text comes back.
  return text.substr(0, text.find('\n', first + 1));
}

std::string Record(std::string_view date, std::string_view hundred, int n) {
  // Seven digits for n from 0 to 8999999, so 7 gives 1000007; different n keep records of one date
  // distinct.
  std::string number = std::to_string(1000000 + n);
  return std::string(date) + " 08:15:32   " + std::string(hundred) + " " + number +
         " 84951234567      00:03:25";
}

std::string ReportOf(const std::vector<std::string>& records) {
  std::string bytes = W("ВЕЛТ  Отчет о разговорах") + "\r\n";
  for (const std::string& record : records)
    bytes += W(record) + "\r\n";
  return bytes + W("Итого разговоров: " + std::to_string(records.size())) + "\r\n";
}

std::vector<std::string> RecordsOf(const std::string& bytes) {
  std::vector<std::string> records;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos)
      end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    // The header and total lines lack dots at these two places, so a report of two records yields
    // two lines, not four.
    if (line.size() >= 27 && line[2] == '.' && line[5] == '.')
      records.push_back(line);
    start = end + 2;
  }
  return records;
}

std::vector<std::string> RecordsIn(const std::string& folder) {
  std::vector<std::string> records;
  if (!Exists(folder))
    return records;
  for (const std::string& name : Entries(folder)) {
    const std::vector<std::string> lines = RecordsOf(ReadBytes(folder + "/" + name));
    records.insert(records.end(), lines.begin(), lines.end());
  }
  std::sort(records.begin(), records.end());
  return records;
}

void ExpectOutputsHoldOnce(const std::vector<std::string>& archived_reports) {
  std::vector<std::string> expected;
  for (const std::string& name : archived_reports) {
    const std::vector<std::string> lines = RecordsOf(ReadBytes("ОТЧЕТЫ/Старые/" + name));
    expected.insert(expected.end(), lines.begin(), lines.end());
  }
  // Sorted on both sides, so the spread over output files does not matter, while a lost or doubled
  // record still makes the lists differ.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(RecordsIn("ОТЧЕТЫ/Новые"), expected);
}

TSlowWriter::TSlowWriter(const std::string& path) {
  const fs::path native(std::u8string(path.begin(), path.end()));
#ifdef _WIN32
  // Others may read and write meanwhile, as a transfer program lets them; the watcher's open,
  // which refuses writers, meets this one.
  file_ = _wfsopen(native.c_str(), L"ab", _SH_DENYNO);
#else
  // Append mode creates a missing file and keeps existing bytes, so a writer reopened for each
  // part continues the report.
  file_ = std::fopen(native.c_str(), "ab");
#endif
  if (file_ == nullptr)
    throw std::runtime_error("cannot open " + path);
}

TSlowWriter::~TSlowWriter() {
  Close();
}

void TSlowWriter::Write(std::string_view bytes) {
  // Without the flush the bytes could sit in the stdio buffer, and the file would not grow until
  // closed.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0)
    throw std::runtime_error("cannot write");
}

void TSlowWriter::Close() {
  if (file_ != nullptr)
    std::fclose(file_);
  // Cleared so that the destructor does not close the file again after an explicit Close.
  file_ = nullptr;
}

}  // namespace ern::test
