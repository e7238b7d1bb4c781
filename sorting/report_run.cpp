#include "sorting/report_run.h"

#include <string>

#include "files/folders.h"
#include "files/line_file.h"
#include "files/texts.h"
#include "sorting/output_pool.h"
#include "sorting/report_journal.h"

namespace ern {

namespace {

// At least 27 characters, with "." at columns 3 and 6.
bool IsRecordLine(std::string_view line) {
  return line.size() >= 27 && line[2] == '.' && line[5] == '.';
}

// Reads one report, routes its record lines and moves it to the archive. The report counts as
// done only once it is archived: until then the journal can take every change back.
void ProcessReport(const std::string& name, TOutputPool& pool, TReportJournal& journal,
                   TRunLog& log) {
  log.Append(std::string("----- Обработка "_w) + name);
  journal.Begin(name);
  pool.BeginReport();
  const std::string path = std::string("ОТЧЕТЫ\\"_w) + name;
  LineFile report;
  try {
    report.OpenRead(path, Failure::Raise);
    while (!report.AtEnd(Failure::Raise)) {
      const std::string line = report.ReadLine(Failure::Raise);
      if (IsRecordLine(line))
        pool.RouteRecord(line);
    }
    report.CloseFile(Failure::Raise);
    // Every line of the report is in its file before the report leaves "ОТЧЕТЫ".
    pool.FlushSlots();
    RenamePath(path, std::string("ОТЧЕТЫ\\Старые\\"_w) + name, Failure::Raise);
  } catch (...) {
    if (report.GetState() != LineFile::State::Closed) {
      report.CloseFile(Failure::Status);
      IoStatus();
    }
    throw;
  }
  journal.Clear();
}

}  // namespace

void ProcessReports(const TMainState& state, TRunLog& log) {
  TReportJournal journal;
  TOutputPool pool(state, log, &journal);
  pool.Start();
  ListFolder listing;
  bool listing_ended = false;
  try {
    FolderEntry entry;
    if (listing.Start("ОТЧЕТЫ\\*.rpt"_w, 0, &entry) != 0) {
      log.Append("Файлов отчетов нет"_w);
    } else {
      std::int32_t count = 0;
      do {
        ProcessReport(entry.Name, pool, journal, log);
        ++count;
      } while (listing.Next(&entry) == 0);
      log.Append(std::string("Обработано файлов отчетов: "_w) + std::to_string(count));
    }
    listing.End();
    listing_ended = true;
    pool.End();
  } catch (...) {
    // The error that ended the run is the one that leaves it; what fails while cleaning up
    // leaves no trace.
    pool.CloseQuietly();
    RestoreEntries(journal.Entries());
    journal.Clear();
    if (!listing_ended)
      listing.End();
    throw;
  }
}

}  // namespace ern
