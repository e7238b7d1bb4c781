// The journal of a run: for the batch of reports under way, which file each report was and how
// every output file looked before the report first changed it, so that the changes of a report
// that did not reach the archive can be taken back (the restore needs nothing but the entries).
//
// An entry is taken before the report first touches a file (opens it, or writes to a slot that
// was open already), as the reports before it left the file: for a file the pool holds open, its
// bytes on disk and the fewer than 128 still in its buffer, which the entry's tail holds, so that
// putting the tail back also puts back buffered bytes that never reached the disk. A run keeps
// the batch in the hidden file "ОТЧЕТЫ\.journal" (journal_format.h): each entry is written there
// when it is taken and made durable (Commit, one sync for every entry written since the last)
// before the first byte of its file changes, so that the recovery at the next start can put the
// files back after the program was stopped anywhere (crash, kill, power cut).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/platform.h"
#include "sorting/journal_file.h"
#include "sorting/journal_format.h"

namespace ern {

// The identity of the file at path; empty where there is none (kFileNotFound,
// kPathNotFound). Raises IoError, with the
// path, where the platform cannot tell.
std::optional<TReportIdentity> IdentifyReport(const std::string& path);

class TReportJournal {
 public:
  // A journal in memory only.
  TReportJournal() = default;
  // A journal that is also kept durably in file (at ReportJournalPath for a run).
  explicit TReportJournal(TJournalFile* file) : file_(file) {}

  // A new batch: the file's first line will carry a new batch number.
  void BeginBatch();
  // A report of the batch begins: no entries yet, nothing written.
  void Begin(std::string_view report_name, const TReportIdentity& identity);
  // Takes an entry for path unless the report has one for that file already (names compared
  // without regard to case, as the file system does). Raises IoError, with path, where the file
  // exists but cannot be looked at: a file that could not be put back is never touched. A
  // journal with a file appends the entry there (the batch's first one creates the file, and the
  // report's first one brings the report's line); it is durable only after Commit, which must
  // come before the file changes. A failure to write raises IoError with the journal's folder,
  // and the entry is not taken; since entries are written in blocks (journal_file.h), the failure
  // may come at a later entry or at Commit, and the entries it loses were never durable, so no
  // file has changed on their word.
  void Record(std::string_view path);
  // Record, but a file that cannot be looked at gives false instead of raising (nothing is
  // taken then): for entries taken ahead of need.
  bool TryRecord(std::string_view path);
  // Takes an entry whose state the caller knows without looking at the file (a file the run
  // itself holds, or left and finds as it left it). Written as Record writes.
  void RecordKnown(TJournalEntry entry);
  // Whether the report has an entry for path.
  bool Has(std::string_view path) const { return Find(path) != nullptr; }
  // The report's entry for path; null where it has none.
  const TJournalEntry* Find(std::string_view path) const;
  // Makes every entry taken so far durable (one sync); nothing where all are. Raises IoError.
  void Commit();

  const std::string& ReportName() const { return report_name_; }
  const TReportIdentity& ReportIdentity() const { return identity_; }
  // The entries of the report in progress.
  const std::vector<TJournalEntry>& Entries() const { return entries_; }
  // Whether the journal file of this batch has been created and not yet removed.
  bool OnDisk() const { return file_ != nullptr && file_->OnDisk(); }

  // The report in progress failed: puts its files back (RestoreEntries, durably) and forgets it.
  // Its lines stay in the file, where they do nothing (its files are as they record). Never
  // raises; false where a file could not be put back. *put_back (where given) tells whether any
  // file had changed.
  bool TakeBackReport(bool* put_back = nullptr);
  // The report in progress is read to its end, and held what content tells: its entries stay in
  // the file with the batch, followed by what it held where it changed a file. Raises IoError as
  // Record does.
  void EndReport(const TReportContent& content);
  // Whether the report in progress has its lines in the file (it changed a file).
  bool ReportWritten() const { return report_written_; }
  // Every report of the batch is archived: the journal file goes. Not durably: a journal whose
  // reports are all archived does nothing when the recovery meets it again. Raises IoError.
  void EndBatch();
  // Lets the journal file go as it is, for the recovery.
  void Release();

  std::uint64_t Batch() const { return batch_; }

 private:
  // Appends the entry's line to the file, after the batch's and the report's first lines where
  // they are not there yet.
  void Write(const TJournalEntry& entry);
  // Forgets the report in progress.
  void ForgetReport();

  TJournalFile* file_ = nullptr;  // null: in memory only
  std::uint64_t batch_ = 0;
  bool batch_written_ = false;   // the file has the batch's first line
  bool report_written_ = false;  // the file has the report's line
  std::string report_name_;
  TReportIdentity identity_;
  std::vector<TJournalEntry> entries_;
  // The entries by their paths in upper case.
  std::unordered_map<std::string, std::size_t> recorded_;
  std::string line_;  // the bytes being appended; its memory serves every entry
};

}  // namespace ern
