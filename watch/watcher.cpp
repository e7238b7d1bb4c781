#include "watch/watcher.h"

#include <algorithm>
#include <exception>
#include <set>

#include "exchanges/discovery.h"
#include "files/folders.h"
#include "files/io_error.h"
#include "files/texts.h"
#include "sorting/failure_text.h"
#include "sorting/report_run.h"
#include "sorting/run_lock.h"
#include "sorting/start_up.h"

namespace ern::watch {

namespace {

std::string ReportPath(const std::string& name) {
  return std::string("ОТЧЕТЫ\\"_w) + name;
}

// The name of the run lock's file in "ОТЧЕТЫ".
std::string LockName() {
  const std::string path = RunLockPath();
  return path.substr(path.rfind('\\') + 1);
}

std::string ArchivedPath(const std::string& name) {
  return std::string("ОТЧЕТЫ\\Старые\\"_w) + name;
}

bool SameFacts(const TFileFacts& a, const TFileFacts& b) {
  return a.Identity == b.Identity && a.Size == b.Size && a.Modified == b.Modified;
}

// Whether the report at path, as it is now, is the one that was settled.
bool Unchanged(const std::string& path, const TFileFacts* known) {
  TFileFacts facts;
  return known != nullptr && !ActivePlatform().Identify(path, &facts) && SameFacts(facts, *known);
}

enum class THolders { Nobody, Writer, Gone };

// Whether a program holds the report open for writing: a Hold open fails so where one does
// (Windows: every program, by the share modes; Linux: the read lease, which the system grants to
// the file's owner or a holder of CAP_LEASE, and the locks of programs that take them). Closed at
// once. Any other failure is the run's to find and say.
THolders Holders(const std::string& path) {
  TPlatform& platform = ActivePlatform();
  TPlatform::Handle handle = 0;
  const WinError e = platform.Open(path, TFileAccess::Hold, TFileCreation::OpenExisting, &handle);
  if (!e) {
    platform.Close(handle);
    return THolders::Nobody;
  }
  if (e == winerr::kSharingViolation)
    return THolders::Writer;
  if (e == winerr::kFileNotFound || e == winerr::kPathNotFound)
    return THolders::Gone;
  return THolders::Nobody;
}

// The code of an IoError, 0 for any other error.
std::int32_t CodeOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const IoError& e) {
    return e.Code();
  } catch (...) {
    return 0;
  }
}

// Whether an error concerns an output file: its key, and so the register, may be the cause.
bool AboutAnOutput(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return e.Path().starts_with("ОТЧЕТЫ\\Новые\\"_w);
  } catch (...) {
    return false;
  }
}

}  // namespace

void TWatcher::TSectionLog::Append(std::string_view line) {
  if (!headed_) {
    headed_ = true;
    output_.Append("===== " + clock_.Stamp());
  }
  output_.Append(line);
}

TWatcher::TWatcher(const TWatchSettings& settings, TClock& clock, TFolderWatch& watch,
                   TWatchOutput& output)
    : settings_(settings),
      clock_(clock),
      watch_(watch),
      output_(output),
      section_(clock, output),
      pending_(settings.Settle) {
  state_.SortMode = settings.SortMode;
}

void TWatcher::Run() {
  // Taken before the start reads them: a passport that changes while it is read is read again.
  passports_ = LookAtPassports();
  Start();
  TTime next_listing = clock_.Now() + settings_.Listing;
  TFolderChanges changes;
  while (!watch_.StopRequested()) {
    if (const std::string problem = watch_.TakeProblem(); !problem.empty())
      output_.Error(problem);
    const TTime now = clock_.Now();
    const bool listing = now >= next_listing;
    if (listing)
      next_listing = now + settings_.Listing;
    if (listing || changes.Exchanges || changes.Lost)
      LookAtRegister(listing);
    // Another run's lock went: the run that waited for it need not wait out its second.
    if (busy_ && changes.Names.contains(LockName()))
      runs_blocked_until_ = clock_.Now();
    LookAtReports(changes);
    changes = {};
    const bool ready = !pending_.Ready().empty();
    if (ready && MayRun(clock_.Now())) {
      RunReady();
      continue;  // the reports after one that failed go at once
    }
    output_.Flush();
    TTime due = next_listing;
    if (const std::optional<TTime> look = pending_.NextLook())
      due = std::min(due, *look);
    if (ready && register_valid_)
      due = std::min(due, runs_blocked_until_);
    const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(due - clock_.Now());
    watch_.Wait(std::max(timeout, std::chrono::milliseconds(0)), &changes);
  }
  output_.Flush();
}

void TWatcher::Start() {
  section_.Begin();
  try {
    StartUp(state_, section_);
    register_valid_ = true;
  } catch (...) {
    // The recovery or the discovery failed. A register that was not read whole would send lines
    // to the wrong files, so no run goes before the register has been read again (where the
    // passports change, or at the minute's listing); the recovery is tried by every run anyway.
    register_valid_ = false;
    Say(FailureText(std::current_exception()), &last_register_error_);
  }
  ++register_reading_;
}

void TWatcher::LookAtRegister(bool listing) {
  std::optional<std::vector<TPassportFact>> now = LookAtPassports();
  const bool changed = now != passports_;
  if (!changed && (register_valid_ || !listing))
    return;
  passports_ = std::move(now);
  ReadRegister();
}

void TWatcher::ReadRegister() {
  section_.Begin();
  ++register_reading_;  // a failed report whose key came from a passport is tried again
  try {
    FindExchanges(state_, section_);
    PrepareReportFolders();
    register_valid_ = true;
    last_register_error_.clear();
  } catch (...) {
    register_valid_ = false;
    Say(FailureText(std::current_exception()), &last_register_error_);
  }
}

void TWatcher::LookAtReports(const TFolderChanges& changes) {
  const TTime now = clock_.Now();
  // A failed report that a notification named has changed (or its archive entry has).
  for (const std::string& name : changes.Names) {
    if (pending_.RetryMarkOf(name) != nullptr)
      pending_.Retry(name, now);
  }
  TPlatform& platform = ActivePlatform();
  ListFolder listing;
  TFolderEntry entry;
  // As the run lists them: plain files, hidden and system ones left out.
  WinError code = listing.Start("ОТЧЕТЫ\\*.rpt"_w, 0, &entry);
  if (code && !ListFolder::IsEnd(code)) {
    // The run says the same when it meets it; the account stays as it was.
    Say(FailureText(std::make_exception_ptr(IoError(code, ReportFolderPath()))),
        &last_listing_error_);
    return;
  }
  last_listing_error_.clear();
  pending_.BeginLook();
  while (!code) {
    const std::string path = ReportPath(entry.Name);
    TFileFacts facts;
    if (!platform.Identify(path, &facts)) {
      switch (pending_.Seen(entry.Name, facts, now)) {
        case TPendingReports::TSeen::Failed:
          if (const TRetryMark* mark = pending_.RetryMarkOf(entry.Name);
              mark != nullptr && !(*mark == RetryMarkOf(entry.Name, mark->ByRegister)))
            pending_.Retry(entry.Name, now);
          break;
        case TPendingReports::TSeen::Settled:
          switch (Holders(path)) {
            case THolders::Nobody:
              pending_.Free(entry.Name);
              break;
            case THolders::Writer:
              pending_.HeldByWriter(entry.Name, now);
              break;
            case THolders::Gone:
              break;
          }
          break;
        case TPendingReports::TSeen::Settling:
        case TPendingReports::TSeen::Ready:
          break;
      }
    }
    code = listing.Next(&entry);
  }
  listing.End();
  if (code && !ListFolder::IsEnd(code))
    return;  // the look was cut short: what it did not reach stays known
  pending_.EndLook();
}

void TWatcher::RunReady() {
  // Looked at once more just before the run: one that changed since settles anew.
  std::set<std::string> ready;
  const TTime before = clock_.Now();
  for (const std::string& name : pending_.Ready()) {
    if (Unchanged(ReportPath(name), pending_.FactsOf(name)))
      ready.insert(name);
    else
      pending_.SettleAgain(name, before);
  }
  if (ready.empty() || watch_.StopRequested())
    return;

  std::set<std::string> taken;
  std::string failed;
  TRunOptions options;
  // A stop asked for during the run takes no further report: the one under way ends as usual.
  options.Take = [&](const std::string& name) {
    if (!ready.contains(name) || watch_.StopRequested() ||
        !Unchanged(ReportPath(name), pending_.FactsOf(name)))
      return false;
    taken.insert(name);
    return true;
  };
  options.FailedReport = &failed;
  section_.Begin();
  busy_ = false;
  try {
    // "ОТЧЕТЫ" may have come after the start: its two folders, as a start makes them.
    PrepareReportFolders();
    ProcessReports(state_, section_, options);
    last_run_error_.clear();
  } catch (const RunBusyError&) {
    // Another run (the window, a scheduled ern-batch) has the folder: its turn, then ours.
    runs_blocked_until_ = clock_.Now() + settings_.BusyRetry;
    busy_ = true;
    return;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    const std::string text = FailureText(error);
    const TTime now = clock_.Now();
    if (failed.empty()) {
      runs_blocked_until_ = now + settings_.ErrorRetry;
      Say(text, &last_run_error_);
    } else {
      output_.Error(text);
      if (CodeOf(error) == IoCode(winerr::kSharingViolation)) {
        // A program opened it for writing since it settled: it settles again once closed.
        pending_.SettleAgain(failed, now);
        pending_.HeldByWriter(failed, now);
      } else {
        pending_.Failed(failed, RetryMarkOf(failed, AboutAnOutput(error)));
      }
    }
  }
  // A report the run took is archived; one still there changed while it was read (the run took
  // it back) or stands anew under its name: it settles again.
  const TTime after = clock_.Now();
  for (const std::string& name : taken) {
    if (name != failed)
      pending_.SettleAgain(name, after);
  }
  output_.Flush();
}

TRetryMark TWatcher::RetryMarkOf(const std::string& name, bool by_register) {
  TRetryMark mark{};
  mark.ArchiveCode = ActivePlatform().Identify(ArchivedPath(name), &mark.Archive);
  if (mark.ArchiveCode)
    mark.Archive = {};
  mark.ByRegister = by_register;
  mark.Register = by_register ? register_reading_ : 0;
  return mark;
}

bool TWatcher::MayRun(TTime now) const {
  return register_valid_ && now >= runs_blocked_until_;
}

void TWatcher::Say(const std::string& text, std::string* last) {
  if (text == *last)
    return;
  *last = text;
  output_.Error(text);
}

}  // namespace ern::watch
