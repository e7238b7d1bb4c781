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

// Whether the file at path is the report the journal speaks of.
bool HoldsTheReport(const std::string& path, const TReportIdentity& report) {
  return IdentifyReport(path) == report;
}

// A journal of the first version names its report only: a file of that name in "ОТЧЕТЫ" counts
// as the report, still pending.
bool PendingByName(const std::string& path) {
  std::uint32_t attributes = 0;
  const WinError error = ActivePlatform().Attributes(path, &attributes);
  if (error == winerr::kFileNotFound || error == winerr::kPathNotFound)
    return false;
  if (error != winerr::kSuccess)
    throw IoError(error, path);
  return (attributes & attr::kFolder) == 0;
}

enum class Fate { Archived, ArchivedHalfWay, Unfinished };

Fate FateOf(const TJournalReport& report) {
  const std::string pending = PendingPath(report.Name);
  if (!report.Identity.has_value())
    return PendingByName(pending) ? Fate::Unfinished : Fate::Archived;
  if (!HoldsTheReport(ArchivedPath(report.Name), *report.Identity))
    return Fate::Unfinished;
  return HoldsTheReport(pending, *report.Identity) ? Fate::ArchivedHalfWay : Fate::Archived;
}

void FlushFolderOrRaise(const std::string& folder) {
  if (const WinError e = ActivePlatform().FlushFolder(folder))
    throw IoError(e, folder);
}

// The second half of a move by link and unlink: the name in "ОТЧЕТЫ" goes; the file stays in
// "Старые".
void FinishMove(const std::string& name) {
  const std::string pending = PendingPath(name);
  const WinError removed = ActivePlatform().Remove(pending);
  if (removed != winerr::kSuccess && removed != winerr::kFileNotFound)
    throw IoError(removed, pending);
  FlushFolderOrRaise(ReportFolderPath());
}

// Puts back what the unfinished reports changed: every file as the first of them to touch it
// found it, so the restore goes back to before them all at once.
void TakeBack(const std::vector<TJournalReport>& unfinished, TRunLog& log) {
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
    if (!report.Entries.empty())
      log.Append(std::string("Отменена незавершенная обработка "_w) + report.Name);
  }
}

}  // namespace

void RecoverReports(TRunLog& log) {
  const std::string file = ReportJournalPath();
  std::string bytes;
  if (!ReadJournal(file, &bytes))
    return;
  // A header that does not parse was torn as the first entry was written with it: that entry's
  // file was not touched yet.
  if (const auto reports = ParseJournal(bytes)) {
    // A batch moves its reports to the archive in order, so the archived ones come first. Should
    // the staff have archived a later one by hand, the lines of every report before it stay:
    // taking them back would cut its lines from the files they share.
    std::size_t kept = 0;
    std::vector<Fate> fates;
    for (std::size_t i = 0; i < reports->size(); ++i) {
      fates.push_back(FateOf((*reports)[i]));
      if (fates.back() != Fate::Unfinished)
        kept = i + 1;
    }
    for (std::size_t i = 0; i < kept; ++i) {
      if (fates[i] == Fate::ArchivedHalfWay)
        FinishMove((*reports)[i].Name);
    }
    TakeBack(std::vector<TJournalReport>(reports->begin() + static_cast<std::ptrdiff_t>(kept),
                                         reports->end()),
             log);
  }
  TPlatform& platform = ActivePlatform();
  const WinError removed = platform.Remove(file);
  if (removed != winerr::kSuccess && removed != winerr::kFileNotFound)
    throw IoError(removed, ReportFolderPath());
  FlushFolderOrRaise(ReportFolderPath());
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
