#include "sorting/recovery.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "files/cp1251.h"
#include "files/io_error.h"
#include "files/platform.h"
#include "files/platform_file.h"
#include "files/texts.h"
#include "sorting/journal_file.h"
#include "sorting/journal_format.h"
#include "sorting/journal_restore.h"
#include "sorting/report_content.h"
#include "sorting/report_journal.h"
#include "sorting/run_lock.h"

namespace ern {

namespace {

// The whole journal file; false where there is none. Errors name the folder, not the hidden
// file.
bool ReadJournal(const std::string& path, std::string* bytes) {
  std::optional<TPlatformFile> file =
      TPlatformFile::OpenExisting(path, TFileAccess::Read, ReportFolderPath());
  if (!file.has_value())
    return false;
  *bytes = file->ReadToEnd();
  file->Close();
  return true;
}

std::string PendingPath(const std::string& name) {
  return std::string("ОТЧЕТЫ\\"_w) + name;
}

std::string ArchivedPath(const std::string& name) {
  return std::string("ОТЧЕТЫ\\Старые\\"_w) + name;
}

void FlushFolderOrRaise(const std::string& folder) {
  if (const WinError e = ActivePlatform().FlushFolder(folder))
    throw IoError(e, folder);
}

// Whether the file at path holds the report as the run read it.
bool HoldsTheContent(const std::string& path, const TJournalReport& report) {
  return HoldsContent(path, *report.Content, &report.Identity.File);
}

// A report whose lines stay: it belongs in "Старые". Where it still stands in "ОТЧЕТЫ" (a power
// cut kept a later move of its batch and not its own, a move cut between link and unlink, a
// folder copied back), its move is finished; where "Старые" holds it already, the name in
// "ОТЧЕТЫ" is the same report a second time and goes. A report that is in neither place was
// taken away or replaced after the run read it: the bytes read are in the outputs, and what
// stands under its name now is another report, for the run.
void FinishReport(const TJournalReport& report) {
  if (!report.Content.has_value())
    return;
  const std::string pending = PendingPath(report.Name);
  if (!HoldsTheContent(pending, report))
    return;
  TPlatform& platform = ActivePlatform();
  const std::string archived = ArchivedPath(report.Name);
  if (HoldsTheContent(archived, report)) {
    const WinError removed = platform.Remove(pending);
    if (removed != winerr::kSuccess && removed != winerr::kFileNotFound)
      throw IoError(removed, pending);
  } else if (const WinError moved = platform.Move(pending, archived)) {
    throw IoError(moved, pending);
  } else {
    FlushFolderOrRaise(std::string("ОТЧЕТЫ\\Старые"_w));
  }
  FlushFolderOrRaise(ReportFolderPath());
}

// Puts back what the unfinished reports changed: every file as the first of them to touch it
// found it, so the restore goes back to before them all at once. Each report that had changed a
// file gets its line in the log.
void TakeBack(const std::vector<TJournalReport>& unfinished, TRunLog& log,
              const std::string& changed) {
  std::vector<TJournalEntry> entries;
  std::unordered_set<std::string> seen;
  for (const TJournalReport& report : unfinished) {
    for (const TJournalEntry& entry : report.Entries) {
      if (seen.insert(cp1251::UpperCase(entry.Path)).second)
        entries.push_back(entry);
    }
  }
  if (!RestoreEntries(entries))
    return;
  for (const TJournalReport& report : unfinished) {
    if (report.Entries.empty())
      continue;
    log.Append(std::string(report.Name == changed ? "Отменена обработка измененного отчета "_w
                                                  : "Отменена незавершенная обработка "_w) +
               report.Name);
  }
}

// The third version knew a report by the file it was only (its identity and size when opened).
bool ArchivedByIdentity(const TJournalReport& report) {
  const std::optional<TFileFacts> facts = FactsAt(ArchivedPath(report.Name));
  return facts.has_value() && facts->Identity == report.Identity.File &&
         facts->Size == report.Identity.Size;
}

// How many reports of the batch, from the first, keep their lines: every report up to the last
// one that "Старые" holds. A batch moves its reports only once the output of all of them is
// durable, and in order; a power cut may keep a later move and lose an earlier one, and the
// staff may archive a report by hand after a stop: either way, taking back a report before an
// archived one would cut the archived one's lines from the files they share.
std::size_t KeptReports(const TJournal& journal) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < journal.Reports.size(); ++i) {
    const TJournalReport& report = journal.Reports[i];
    const bool archived =
        journal.Version == TJournal::kVersion
            ? report.Content.has_value() && HoldsTheContent(ArchivedPath(report.Name), report)
            : ArchivedByIdentity(report);
    if (archived)
      kept = i + 1;
  }
  return kept;
}

// A third-version report kept: where the very file stands in both folders (a move by link and
// unlink cut between the two), the name in "ОТЧЕТЫ" goes.
void FinishThirdVersionReport(const TJournalReport& report) {
  const std::string pending = PendingPath(report.Name);
  const std::optional<TFileFacts> facts = FactsAt(pending);
  if (!facts.has_value() || facts->Identity != report.Identity.File || !ArchivedByIdentity(report))
    return;
  const WinError removed = ActivePlatform().Remove(pending);
  if (removed != winerr::kSuccess && removed != winerr::kFileNotFound)
    throw IoError(removed, pending);
  FlushFolderOrRaise(ReportFolderPath());
}

// A journal a later version of the program wrote: its rules are not known here, so it is left
// for that version, and nothing runs before it is dealt with.
bool WrittenByALaterVersion(std::string_view bytes) {
  constexpr std::string_view kMagic = "ERN-JOURNAL ";
  if (!bytes.starts_with(kMagic))
    return false;
  std::size_t at = kMagic.size();
  std::uint64_t version = 0;
  bool digits = false;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && version < 1000000) {
    version = version * 10 + static_cast<std::uint64_t>(bytes[at++] - '0');
    digits = true;
  }
  return digits && at < bytes.size() && bytes[at] == ' ' && version > TJournal::kVersion &&
         bytes.find('\n') != std::string_view::npos;
}

void Recover(TRunLog& log, const std::string& changed) {
  const std::string file = ReportJournalPath();
  std::string bytes;
  if (!ReadJournal(file, &bytes))
    return;
  // A header that does not parse was torn as the first entry was written with it: that entry's
  // file was not touched yet.
  if (const std::optional<TJournal> journal = ParseJournal(bytes)) {
    const std::size_t kept = KeptReports(*journal);
    for (std::size_t i = 0; i < kept; ++i) {
      if (journal->Version == TJournal::kVersion)
        FinishReport(journal->Reports[i]);
      else
        FinishThirdVersionReport(journal->Reports[i]);
    }
    TakeBack(
        std::vector<TJournalReport>(journal->Reports.begin() + static_cast<std::ptrdiff_t>(kept),
                                    journal->Reports.end()),
        log, changed);
  } else if (WrittenByALaterVersion(bytes)) {
    throw IoError(winerr::kNotSupported, ReportFolderPath());
  }
  TPlatform& platform = ActivePlatform();
  const WinError removed = platform.Remove(file);
  if (removed != winerr::kSuccess && removed != winerr::kFileNotFound)
    throw IoError(removed, ReportFolderPath());
  FlushFolderOrRaise(ReportFolderPath());
}

}  // namespace

void RecoverReports(TRunLog& log) {
  Recover(log, {});
}

void RecoverBatch(TRunLog& log, const std::string& changed_report) {
  Recover(log, changed_report);
}

void RecoverAtStartUp(TRunLog& log) {
  TRunLock lock;
  try {
    // A folder the user may not change (unguarded): there may still be nothing to do, and if
    // there is, the error that keeps it from being done is the one to show.
    if (lock.Take() == TRunLock::Outcome::NoReportFolder)
      return;
  } catch (const RunBusyError&) {
    return;
  }
  RecoverReports(log);
}

}  // namespace ern
