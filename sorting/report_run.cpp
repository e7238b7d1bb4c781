#include "sorting/report_run.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "files/content_hash.h"
#include "files/folders.h"
#include "files/line_file.h"
#include "files/texts.h"
#include "sorting/held_report.h"
#include "sorting/journal_file.h"
#include "sorting/output_pool.h"
#include "sorting/recovery.h"
#include "sorting/report_journal.h"
#include "sorting/report_scan.h"
#include "sorting/run_lock.h"

namespace ern {

namespace {

void FlushFolderOrRaise(const std::string& folder) {
  if (const WinError e = ActivePlatform().FlushFolder(folder))
    throw IoError(e, folder);
}

// A report read to its end, held until its move at the end of its batch.
struct TReadReport {
  THeldReport Report;
  bool Journaled = false;  // it changed an output file, so the journal knows it
};

// The reports of a run go in batches: report after report their lines reach the output files,
// then every file they changed is made durable at once, and they move to the archive together.
// A batch ends when the reports are used up, before an error leaves the run, and once it has
// taken kBatchTime (a crash costs the work of one batch, done again by the next run).
class TBatch {
 public:
  static constexpr std::chrono::milliseconds kBatchTime{5000};
  static constexpr std::size_t kMostReports = 256;

  bool Full() const {
    return reports_.size() >= kMostReports ||
           (!reports_.empty() && std::chrono::steady_clock::now() - start_ >= kBatchTime);
  }
  void Add(TReadReport report) {
    if (reports_.empty())
      start_ = std::chrono::steady_clock::now();
    reports_.push_back(std::move(report));
  }
  std::vector<TReadReport>& Reports() { return reports_; }
  bool Empty() const { return reports_.empty(); }
  // Lets every report go (its handle released).
  void Clear() { reports_.clear(); }

 private:
  std::vector<TReadReport> reports_;
  std::chrono::steady_clock::time_point start_;
};

// A listing of "ОТЧЕТЫ" that fails is no empty folder: the reports in it would stay pending
// unseen.
void RaiseUnlessEnd(WinError code) {
  if (!ListFolder::IsEnd(code))
    throw IoError(code, ReportFolderPath());
}

const std::string& TakenBackText() {
  static const std::string text("Отменена незавершенная обработка "_w);
  return text;
}

const std::string& ChangedText() {
  static const std::string text("Отменена обработка измененного отчета "_w);
  return text;
}

// One run over the listed reports. The order on disk: each journal entry durable before its
// file changes; the output durable before the moves (ArchiveBatch).
class TRun {
 public:
  TRun(const TMainState& state, TRunLog& log, const TRunOptions& options)
      : state_(state),
        log_(log),
        options_(options),
        journal_file_(ReportJournalPath()),
        journal_(&journal_file_) {
    journal_.BeginBatch();
    RenewPool();
  }

  void Go();

 private:
  // Reads one report and routes its record lines; its move waits for the end of the batch. A
  // report that changed while it was read is taken back, and stays pending.
  void ProcessReport(const std::string& name);
  // The report read last changed since the run opened it (another program wrote it, or put
  // another file under its name): its lines go back out of the files, the batch before it is
  // archived, and the run goes on with a pool that starts afresh, since the restore changed
  // files it had open.
  void TakeBackChanged(THeldReport& report);
  // The end of a batch: every file its reports changed durable, and the journal with what each
  // report held; the reports looked at once more (one that changed since it was read ends what
  // the batch archives); then the moves, the moves durable, and the journal goes. Reports after
  // a changed one are taken back with it and sorted again in this run. Where any of it fails,
  // the reports not archived yet are taken back as the recovery does (the journal knows what
  // each held), and the error leaves.
  void ArchiveBatch();
  // After an error: the report in progress is taken back (and says so in the log); the reports
  // before it in the batch are archived with their lines. Never raises.
  void CleanUpAfterError();

  void RenewPool() {
    pool_.emplace(state_, log_, &journal_);
    pool_->Start();
  }

  const TMainState& state_;
  TRunLog& log_;
  const TRunOptions& options_;
  TJournalFile journal_file_;
  TReportJournal journal_;
  std::optional<TOutputPool> pool_;
  TBatch batch_;
  // Reports taken back through no fault of their own (after one that changed in their batch):
  // sorted again before the listing goes on.
  std::deque<std::string> again_;
  TReportReading reading_;  // the report being read, for the pool's look ahead
  std::string current_;     // the report under way: read, or moved
  std::int32_t archived_ = 0;
};

void TRun::Go() {
  ListFolder listing;
  bool listing_ended = false;
  try {
    TFolderEntry entry;
    WinError code = listing.Start("ОТЧЕТЫ\\*.rpt"_w, 0, &entry);
    if (code)
      RaiseUnlessEnd(code);
    bool listed = code == 0;  // entry holds a name the listing gave and the run has not taken
    bool taken_any = false;
    for (;;) {
      std::string name;
      bool from_listing = false;
      if (!again_.empty()) {
        name = std::move(again_.front());
        again_.pop_front();
      } else if (listed) {
        name = entry.Name;
        from_listing = true;
      } else {
        ArchiveBatch();
        if (again_.empty())
          break;
        continue;
      }
      if (!options_.Take || options_.Take(name)) {
        taken_any = true;
        ProcessReport(name);
      }
      if (from_listing) {
        listed = !(code = listing.Next(&entry));
        if (!listed)
          RaiseUnlessEnd(code);
      }
      if (batch_.Full())
        ArchiveBatch();
    }
    listing.End();
    listing_ended = true;
    pool_->End();
    // Only a run that ends well counts its reports.
    log_.Append(taken_any ? std::string("Обработано файлов отчетов: "_w) + std::to_string(archived_)
                          : std::string("Файлов отчетов нет"_w));
  } catch (...) {
    // The error that ended the run is the one that leaves it; what fails while cleaning up
    // leaves no trace.
    if (options_.FailedReport != nullptr)
      *options_.FailedReport = current_;
    CleanUpAfterError();
    if (!listing_ended)
      listing.End();
    throw;
  }
}

void TRun::ProcessReport(const std::string& name) {
  log_.Append(std::string("----- Обработка "_w) + name);
  current_ = name;
  THeldReport report(name);
  journal_.Begin(name, report.Identity());
  // The report is read once, through the handle that holds it, and every byte read is hashed:
  // the journal knows the report by what it held.
  TContentHash hash;
  LineFile file;
  file.OpenHeld(report.Path(), report.Handle(), &hash);
  reading_ = TReportReading{report.Path(), report.Handle(), &file};
  pool_->BeginReport(&reading_);
  std::string line;  // its memory serves every line of the report
  while (!file.AtEnd(TFailure::Raise)) {
    file.ReadLine(&line, TFailure::Raise);
    if (IsRecordLine(line))
      pool_->RouteRecord(line);
  }
  file.CloseFile(TFailure::Raise);
  pool_->FinishReport();
  if (!report.Unchanged()) {
    TakeBackChanged(report);
    current_.clear();
    return;
  }
  const TReportContent content{report.Size(), hash.Digest()};
  report.SetContent(content);
  // The archive holds another report of this name: its move would fail, so the run ends here.
  if (report.ArchiveHoldsAnother())
    throw IoError(winerr::kAlreadyExists, report.Path());
  const bool journaled = journal_.ReportWritten();
  journal_.EndReport(content);
  batch_.Add(TReadReport{std::move(report), journaled});
  current_.clear();
}

void TRun::TakeBackChanged(THeldReport& report) {
  const std::string name = report.Name();
  const bool changed_files = !journal_.Entries().empty();
  // The restore changes the files on the disk: the pool lets them go first.
  const bool earlier_kept = pool_->CloseQuietly();
  // A writer waiting for the report goes ahead now.
  report.Release();
  if (earlier_kept && journal_.TakeBackReport()) {
    // Said whether or not it had changed a file: it stays pending, which the log must explain.
    log_.Append(ChangedText() + name);
    ArchiveBatch();
  } else {
    // Bytes of the reports before it may be missing, or its own files could not all be put back:
    // the whole batch goes back, as the recovery takes it, and is sorted again.
    for (TReadReport& read : batch_.Reports())
      again_.push_back(read.Report.Name());
    batch_.Clear();
    journal_.Release();
    RecoverBatch(log_, name);
    if (!changed_files)
      log_.Append(ChangedText() + name);
    journal_.BeginBatch();
  }
  RenewPool();
}

void TRun::ArchiveBatch() {
  std::vector<TReadReport>& reports = batch_.Reports();
  const bool changed = journal_.OnDisk();
  try {
    if (reports.empty()) {
      journal_.EndBatch();
      journal_.BeginBatch();
      return;
    }
    pool_->MakeBatchDurable();
    // The recovery knows an archived report by what it held: that is durable before any moves.
    journal_.Commit();
    std::size_t kept = 0;
    while (kept < reports.size() && reports[kept].Report.Unchanged())
      ++kept;
    for (std::size_t i = 0; i < kept; ++i) {
      current_ = reports[i].Report.Name();
      // False where another program had put another file under the name in the instant of the
      // move: that file went back, and is another report; the one read has its lines.
      if (reports[i].Report.MoveToArchive())
        ++archived_;
      current_.clear();
    }
    if (changed) {
      FlushFolderOrRaise(std::string("ОТЧЕТЫ\\Старые"_w));
      FlushFolderOrRaise(ReportFolderPath());
    }
    if (kept < reports.size()) {
      // The changed report's lines, and those of every report after it, come back out of the
      // files they share; those after it are sorted again.
      const std::string name = reports[kept].Report.Name();
      const bool logged = reports[kept].Journaled;
      for (std::size_t i = kept + 1; i < reports.size(); ++i)
        again_.push_back(reports[i].Report.Name());
      batch_.Clear();
      pool_->CloseQuietly();
      journal_.Release();
      RecoverBatch(log_, name);
      if (!logged)
        log_.Append(ChangedText() + name);
      RenewPool();
    } else {
      batch_.Clear();
      journal_.EndBatch();
    }
  } catch (...) {
    current_.clear();
    batch_.Clear();
    pool_->CloseQuietly();
    journal_.Release();
    try {
      RecoverReports(log_);
    } catch (...) {
      // The journal stays: the next start or run takes the reports back.
    }
    throw;
  }
  journal_.BeginBatch();
}

void TRun::CleanUpAfterError() {
  const std::string failed = current_;
  // Where lines of the reports before it may be missing from their files (a hand-over of their
  // buffered bytes failed), or its files could not all be put back from its own entries (they may
  // ask for bytes that a failed write never put on the disk), none of the batch can be archived:
  // the recovery takes it back whole, from the entries of its first reports, which only cut files
  // and give back what the run took (or the next start does, where that fails too).
  bool put_back = false;
  if (!pool_->CloseQuietly() || !journal_.TakeBackReport(&put_back)) {
    batch_.Clear();
    journal_.Release();
    try {
      RecoverReports(log_);
    } catch (...) {
    }
    return;
  }
  // The log named files the report made or changed that are now as before it.
  if (put_back && !failed.empty())
    log_.Append(TakenBackText() + failed);
  try {
    ArchiveBatch();
  } catch (...) {
  }
}

}  // namespace

void ProcessReports(const TMainState& state, TRunLog& log, const TRunOptions& options) {
  // One run at a time in a working folder, and never one before the folder is repaired.
  TRunLock lock;
  if (lock.Take() == TRunLock::Outcome::NoReportFolder) {
    // No folder "ОТЧЕТЫ": nothing can be pending.
    log.Append("Файлов отчетов нет"_w);
    return;
  }
  RecoverReports(log);
  TRun run(state, log, options);
  run.Go();
}

}  // namespace ern
