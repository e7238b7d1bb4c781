#include "sorting/report_run.h"

#include <string>

#include "files/cp1251.h"
#include "files/folders.h"
#include "files/line_file.h"
#include "files/texts.h"
#include "sorting/output_pool.h"
#include "sorting/recovery.h"
#include "sorting/report_journal.h"
#include "sorting/run_lock.h"

namespace ern {

namespace {

void FlushFolderOrRaise(const std::string& folder) {
  if (const WinError e = ActivePlatform().FlushFolder(folder))
    throw IoError(static_cast<std::int32_t>(e), folder);
}

// The move of a report into "Старые", which never replaces a file. Where "Старые" holds this
// very file already, a move by link and unlink was cut between the two in an earlier run (a run
// that changed no output, or the recovery would have finished it): the name in "ОТЧЕТЫ" is all
// that is left to remove.
void MoveToArchive(const std::string& path, const std::string& archived,
                   const TReportJournal& journal) {
  RenamePath(path, archived, Failure::Status);
  const std::int32_t status = IoStatus();
  if (status == 0)
    return;
  TReportIdentity there;
  if (status != static_cast<std::int32_t>(winerr::kAlreadyExists) ||
      IdentifyReport(archived, &there) != winerr::kSuccess || there != *journal.ReportIdentity())
    throw IoError(status, path);
  if (const WinError e = ActivePlatform().Remove(path))
    throw IoError(static_cast<std::int32_t>(e), path);
}

// Reads one report, routes its record lines and moves it to the archive. The report counts as
// done only once it is archived: until then the journal can take every change back. The order
// on disk: each journal entry durable before its file changes; the output durable before the
// move; the move durable before the journal goes.
void ProcessReport(const std::string& name, TOutputPool& pool, TReportJournal& journal,
                   TRunLog& log) {
  log.Append(std::string("----- Обработка "_w) + name);
  const std::string path = std::string("ОТЧЕТЫ\\"_w) + name;
  pool.BeginReport(path);
  const std::string archived = std::string("ОТЧЕТЫ\\Старые\\"_w) + name;
  LineFile report;
  try {
    report.OpenRead(path, Failure::Raise);
    // The journal names the report by the file it is, so that the recovery does not take
    // another file of that name for it.
    TReportIdentity identity;
    if (const WinError e = IdentifyReport(path, &identity))
      throw IoError(static_cast<std::int32_t>(e), path);
    journal.Begin(name, identity);
    std::string line;  // its memory serves every line of the report
    while (!report.AtEnd(Failure::Raise)) {
      report.ReadLine(&line, Failure::Raise);
      if (IsRecordLine(line))
        pool.RouteRecord(line);
    }
    report.CloseFile(Failure::Raise);
    // Every line of the report is in its file, durably, before the report leaves "ОТЧЕТЫ".
    pool.MakeReportDurable();
    MoveToArchive(path, archived, journal);
  } catch (...) {
    if (report.GetState() != LineFile::State::Closed) {
      report.CloseFile(Failure::Status);
      IoStatus();
    }
    throw;
  }
  // Archived: from here on the report's lines stay, whatever fails.
  const bool changed = journal.OnDisk();
  journal.Clear();
  if (changed) {
    try {
      FlushFolderOrRaise(std::string("ОТЧЕТЫ\\Старые"_w));
      FlushFolderOrRaise(std::string("ОТЧЕТЫ"_w));
      journal.Remove();
    } catch (...) {
      // The move may not be durable yet: the journal stays, and the recovery keeps the lines
      // of a report that is archived.
      journal.Release();
      throw;
    }
  }
}

// A listing of "ОТЧЕТЫ" that fails is no empty folder: the reports in it would stay pending
// unseen.
void RaiseUnlessEnd(std::int32_t code) {
  if (!ListFolder::IsEnd(code))
    throw IoError(code, ReportFolderPath());
}

}  // namespace

void ProcessReports(const TMainState& state, TRunLog& log) {
  // One run at a time in a working folder, and never one before the folder is repaired.
  TRunLock lock;
  if (!lock.TakeOrRaise()) {
    // No folder "ОТЧЕТЫ": nothing can be pending.
    log.Append("Файлов отчетов нет"_w);
    return;
  }
  RecoverReports(log);
  TJournalFile journal_file(ReportJournalPath());
  TReportJournal journal(&journal_file);
  TOutputPool pool(state, log, &journal);
  pool.Start();
  ListFolder listing;
  bool listing_ended = false;
  try {
    FolderEntry entry;
    std::int32_t code = listing.Start("ОТЧЕТЫ\\*.rpt"_w, 0, &entry);
    if (code != 0) {
      RaiseUnlessEnd(code);
      log.Append("Файлов отчетов нет"_w);
    } else {
      std::int32_t count = 0;
      do {
        ProcessReport(entry.Name, pool, journal, log);
        ++count;
      } while ((code = listing.Next(&entry)) == 0);
      RaiseUnlessEnd(code);
      log.Append(std::string("Обработано файлов отчетов: "_w) + std::to_string(count));
    }
    listing.End();
    listing_ended = true;
    pool.End();
  } catch (...) {
    // The error that ended the run is the one that leaves it; what fails while cleaning up
    // leaves no trace.
    pool.CloseQuietly();
    // Where the files cannot all be put back, the journal stays for the recovery.
    journal.TakeBack();
    journal.Clear();
    if (!listing_ended)
      listing.End();
    throw;
  }
}

}  // namespace ern
