#include "sorting/report_run.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "files/cp1251.h"
#include "files/folders.h"
#include "files/line_file.h"
#include "files/texts.h"
#include "sorting/journal_file.h"
#include "sorting/output_pool.h"
#include "sorting/recovery.h"
#include "sorting/report_journal.h"
#include "sorting/run_lock.h"

namespace ern {

namespace {

void FlushFolderOrRaise(const std::string& folder) {
  if (const WinError e = ActivePlatform().FlushFolder(folder))
    throw IoError(e, folder);
}

// A report read to its end, whose move to the archive waits for the end of its batch.
struct TArchiving {
  std::string Path;      // in "ОТЧЕТЫ"
  std::string Archived;  // in "ОТЧЕТЫ\Старые"
  TReportIdentity Identity;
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
  void Add(TArchiving report) {
    if (reports_.empty())
      start_ = std::chrono::steady_clock::now();
    reports_.push_back(std::move(report));
  }
  const std::vector<TArchiving>& Reports() const { return reports_; }
  void Clear() { reports_.clear(); }

 private:
  std::vector<TArchiving> reports_;
  std::chrono::steady_clock::time_point start_;
};

// The move of a report into "Старые", which never replaces a file. Where "Старые" holds this
// very file already, a move by link and unlink was cut between the two in an earlier run (a run
// that changed no output, or the recovery would have finished it): the name in "ОТЧЕТЫ" is all
// that is left to remove.
void MoveToArchive(const TArchiving& report) {
  RenamePath(report.Path, report.Archived, TFailure::Status);
  const std::int32_t status = IoStatus();
  if (status == 0)
    return;
  if (status != IoCode(winerr::kAlreadyExists) ||
      IdentifyReport(report.Archived) != report.Identity)
    throw IoError(status, report.Path);
  if (const WinError e = ActivePlatform().Remove(report.Path))
    throw IoError(e, report.Path);
}

// Whether the archive holds another file under the report's name: its move would fail, so the
// run ends at the report, as it would at its move.
bool ArchiveHoldsAnother(const TArchiving& report) {
  std::optional<TReportIdentity> there;
  try {
    there = IdentifyReport(report.Archived);
  } catch (const IoError&) {
    return true;  // something stands there that the move would meet
  }
  return there.has_value() && *there != report.Identity;
}

// The end of a batch: every file its reports changed durable, then the moves, then the moves
// durable, then the journal goes. Where any of it fails, the reports not archived yet are taken
// back as the recovery does (the journal knows which file each report was), and the error
// leaves.
void ArchiveBatch(TBatch& batch, TOutputPool& pool, TReportJournal& journal, TRunLog& log) {
  const bool changed = journal.OnDisk();
  try {
    if (!batch.Reports().empty()) {
      pool.MakeBatchDurable();
      for (const TArchiving& report : batch.Reports())
        MoveToArchive(report);
      if (changed) {
        FlushFolderOrRaise(std::string("ОТЧЕТЫ\\Старые"_w));
        FlushFolderOrRaise(ReportFolderPath());
      }
    }
    batch.Clear();
    journal.EndBatch();
  } catch (...) {
    batch.Clear();
    pool.CloseQuietly();
    journal.Release();
    try {
      RecoverReports(log);
    } catch (...) {
      // The journal stays: the next start or run takes the reports back.
    }
    throw;
  }
  journal.BeginBatch();
}

// Reads one report and routes its record lines; its move waits for the end of the batch. The
// order on disk: each journal entry durable before its file changes; the output durable before
// the move (ArchiveBatch).
void ProcessReport(const std::string& name, TOutputPool& pool, TReportJournal& journal,
                   TBatch& batch, TRunLog& log) {
  log.Append(std::string("----- Обработка "_w) + name);
  TArchiving report{std::string("ОТЧЕТЫ\\"_w) + name, std::string("ОТЧЕТЫ\\Старые\\"_w) + name, {}};
  pool.BeginReport(report.Path);
  LineFile file;
  try {
    file.OpenRead(report.Path, TFailure::Raise);
    // The journal names the report by the file it is, so that the recovery does not take
    // another file of that name for it.
    const std::optional<TReportIdentity> identity = IdentifyReport(report.Path);
    if (!identity.has_value())
      throw IoError(winerr::kFileNotFound, report.Path);
    report.Identity = *identity;
    journal.Begin(name, report.Identity);
    std::string line;  // its memory serves every line of the report
    while (!file.AtEnd(TFailure::Raise)) {
      file.ReadLine(&line, TFailure::Raise);
      if (IsRecordLine(line))
        pool.RouteRecord(line);
    }
    file.CloseFile(TFailure::Raise);
    pool.FinishReport();
    if (ArchiveHoldsAnother(report))
      throw IoError(winerr::kAlreadyExists, report.Path);
  } catch (...) {
    if (file.GetState() != LineFile::State::Closed) {
      file.CloseFile(TFailure::Status);
      IoStatus();
    }
    throw;
  }
  journal.EndReport();
  batch.Add(std::move(report));
}

// A listing of "ОТЧЕТЫ" that fails is no empty folder: the reports in it would stay pending
// unseen.
void RaiseUnlessEnd(WinError code) {
  if (!ListFolder::IsEnd(code))
    throw IoError(code, ReportFolderPath());
}

}  // namespace

void ProcessReports(const TMainState& state, TRunLog& log) {
  // One run at a time in a working folder, and never one before the folder is repaired.
  TRunLock lock;
  if (lock.Take() == TRunLock::Outcome::NoReportFolder) {
    // No folder "ОТЧЕТЫ": nothing can be pending.
    log.Append("Файлов отчетов нет"_w);
    return;
  }
  RecoverReports(log);
  TJournalFile journal_file(ReportJournalPath());
  TReportJournal journal(&journal_file);
  journal.BeginBatch();
  TOutputPool pool(state, log, &journal);
  pool.Start();
  TBatch batch;
  ListFolder listing;
  bool listing_ended = false;
  try {
    TFolderEntry entry;
    WinError code = listing.Start("ОТЧЕТЫ\\*.rpt"_w, 0, &entry);
    if (code) {
      RaiseUnlessEnd(code);
      log.Append("Файлов отчетов нет"_w);
    } else {
      std::int32_t count = 0;
      do {
        ProcessReport(entry.Name, pool, journal, batch, log);
        ++count;
        if (batch.Full())
          ArchiveBatch(batch, pool, journal, log);
      } while (!(code = listing.Next(&entry)));
      RaiseUnlessEnd(code);
      log.Append(std::string("Обработано файлов отчетов: "_w) + std::to_string(count));
    }
    listing.End();
    listing_ended = true;
    ArchiveBatch(batch, pool, journal, log);
    pool.End();
  } catch (...) {
    // The error that ended the run is the one that leaves it; what fails while cleaning up
    // leaves no trace. The report in progress is taken back; the reports before it in the batch
    // are archived with their lines.
    if (!pool.CloseQuietly()) {
      // Lines of the reports before it may be missing from their files: none of the batch can
      // be archived, and the recovery takes it back whole (or the next start does).
      batch.Clear();
      journal.Release();
      try {
        RecoverReports(log);
      } catch (...) {
      }
    } else if (journal.TakeBackReport()) {
      try {
        ArchiveBatch(batch, pool, journal, log);
      } catch (...) {
      }
    } else {
      // Its files could not all be put back: the journal stays for the recovery, which takes
      // the whole batch back.
      journal.Release();
    }
    if (!listing_ended)
      listing.End();
    throw;
  }
}

}  // namespace ern
