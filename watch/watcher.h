// The watcher: sorts every report that lands in "ОТЧЕТЫ" as an ordinary run does, and waits for
// more. Each run is an ordinary run under the run lock (sorting/report_run.h), so the window and
// other runs of ern-batch work in the same folder between two of them; a run that finds the lock
// taken waits for its turn. A report is taken once no program holds it open for writing and it
// has not changed for the settle time (pending_reports.h). A report that fails is logged with its
// error and waits until it, the archive entry of its name or the register changes; the reports
// after it go on. The register is read again when a passport or an exchange folder changes.
//
// It looks at the folder when the system tells of a change (folder_watch.h), when a report is due
// to have settled, and once a minute on its own, for folders whose file system does not tell; in
// between it blocks, and an idle wait prints nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/run_log.h"
#include "sorting/main_state.h"
#include "watch/clock.h"
#include "watch/folder_watch.h"
#include "watch/passport_facts.h"
#include "watch/pending_reports.h"

namespace ern::watch {

struct TWatchSettings {
  std::int32_t SortMode = kInitialSortMode;
  TDuration Settle = std::chrono::seconds(2);
  // The folder is listed on its own this often, whatever the system tells.
  TDuration Listing = std::chrono::minutes(1);
  // Another run holds the working folder: the next try.
  TDuration BusyRetry = std::chrono::seconds(1);
  // An error outside any report (the archive, the journal, a folder that cannot be listed): the
  // next try of the reports that are ready.
  TDuration ErrorRetry = std::chrono::minutes(1);
};

// Where the watcher's words go: the lines of the log (Windows-1251), each run and each reading of
// the register headed by one line with the date and time, and the text of each error.
class TWatchOutput : public TRunLog {
 public:
  // An error, as FailureText gives it (the message, then the path on a line of its own).
  virtual void Error(std::string_view text) = 0;
  // Hands on what was said: before every wait, so that an idle watcher has printed everything.
  virtual void Flush() = 0;
};

class TWatcher {
 public:
  TWatcher(const TWatchSettings& settings, TClock& clock, TFolderWatch& watch,
           TWatchOutput& output);

  // The start (recovery, discovery, the two report folders), then runs as reports come, until
  // the watch tells of a stop. The run under way then ends as a run ends. Never raises for an
  // error of a start or a run: it is said, and the watcher goes on.
  void Run();

 private:
  // Heads each section of the log (the start, a reading of the register, a run) with the date
  // and time, once its first line comes: a run that finds the folder busy prints nothing.
  class TSectionLog : public TRunLog {
   public:
    TSectionLog(TClock& clock, TWatchOutput& output) : clock_(clock), output_(output) {}
    void Begin() { headed_ = false; }
    void Append(std::string_view line) override;

   private:
    TClock& clock_;
    TWatchOutput& output_;
    bool headed_ = false;
  };

  void Start();
  // Reads the register again where the passports changed (or, after a reading that failed, at
  // the minute's listing).
  void LookAtRegister(bool listing);
  void ReadRegister();
  // Lists "ОТЧЕТЫ" and brings the account of the pending reports up to date.
  void LookAtReports(const TFolderChanges& changes);
  // A run of the reports that are ready.
  void RunReady();
  // What a failed report waits for; by_register where the register may mend it.
  TRetryMark RetryMarkOf(const std::string& name, bool by_register);
  bool MayRun(TTime now) const;
  // Says an error, unless it is the same as the last one of its kind (an error that comes back
  // at every try is said once).
  void Say(const std::string& text, std::string* last);

  TWatchSettings settings_;
  TClock& clock_;
  TFolderWatch& watch_;
  TWatchOutput& output_;
  TSectionLog section_;
  TMainState state_;
  TPendingReports pending_;
  std::optional<std::vector<TPassportFact>> passports_;
  bool register_valid_ = false;  // a reading of the register went through
  std::uint64_t register_reading_ = 0;
  TTime runs_blocked_until_{};
  bool busy_ = false;  // the last run found the folder held by another run
  std::string last_register_error_;
  std::string last_run_error_;
  std::string last_listing_error_;
};

}  // namespace ern::watch
