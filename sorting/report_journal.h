// The journal of one report: how every output file looked before the report first changed it,
// so that a report that fails leaves the output files exactly as they were.
//
// An entry is taken before the report first touches a file (opens it, or writes to a slot that
// was open already); at that moment the file on disk holds exactly its committed content,
// because the pool hands every buffered byte over at the end of each report. Appending only ever
// changes the end of a file: new bytes go after the old end, and the end-mark rule of an append
// cuts only within the last 128 bytes. So the old size and the old last 128 bytes are enough to
// put any file back, and the restore needs nothing but the entries.
//
// The entries have a byte form (Serialise, Parse). A run keeps them in the hidden file
// "ОТЧЕТЫ\.journal": each entry is written there when it is taken and made durable (Commit, one
// sync for every entry written since the last) before the first byte of its file changes, so
// that the recovery at the next start can put the files back after the program was stopped in
// the middle of a report (crash, kill, power cut).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/platform.h"

namespace ern {

// Which file a report was when the run opened it: its identity and size. The recovery trusts
// this, not the name: a report taken away, replaced or renamed is no longer the report the
// journal speaks of, and another file under its name is another report.
struct TReportIdentity {
  FileIdentity File;
  std::uint64_t Size = 0;

  bool operator==(const TReportIdentity&) const = default;
};

// The identity of the file at path: 0, 2 or 3 (no file there), or the code that kept the
// platform from telling.
WinError IdentifyReport(const std::string& path, TReportIdentity* identity);

struct TJournalEntry {
  std::string Path;           // the output file, as the pool opens it
  bool Existed = false;       // false: the report created it, and the restore removes it
  std::uint64_t OldSize = 0;  // its size before the report
  std::string OldTail;        // its last min(128, OldSize) bytes before the report

  bool operator==(const TJournalEntry&) const = default;
};

// The journal file of the run: "ОТЧЕТЫ\.journal" (hidden; not a report name).
std::string ReportJournalPath();

// The durable copy of a journal: its hidden file, appended to entry by entry and made durable
// where the run needs it to be.
class TJournalFile {
 public:
  explicit TJournalFile(std::string path) : path_(std::move(path)) {}
  // An open journal file is released as it is: what it holds stays for the recovery.
  ~TJournalFile();
  TJournalFile(const TJournalFile&) = delete;
  TJournalFile& operator=(const TJournalFile&) = delete;

  const std::string& Path() const { return path_; }
  // Whether the file has been created and not yet removed.
  bool OnDisk() const { return on_disk_; }
  // Appends bytes; the first append creates the file, which must be empty. Raises IoError with
  // the path of its folder: the user knows "ОТЧЕТЫ", not the hidden file.
  void Append(std::string_view bytes);
  // Makes what was appended durable, the first time with the journal's name: one sync covers
  // every entry appended since the last one. Nothing to do where nothing was appended. Raises
  // IoError as Append does.
  void Commit();
  // Removes the file; durably, the removal is on the disk before it returns. Raises IoError as
  // Append does.
  void Remove(bool durably);
  // Lets the file go as it is, for the recovery at the next start.
  void Release();

 private:
  WinError Close();
  [[noreturn]] void Raise(WinError error) const;

  std::string path_;
  bool on_disk_ = false;
  bool open_ = false;
  bool unsynced_ = false;         // appended since the last commit
  bool name_durable_ = false;     // the folder was flushed since the file was created
  Platform* platform_ = nullptr;  // the platform that opened the file, which releases it
  Platform::Handle handle_ = 0;
};

class TReportJournal {
 public:
  static constexpr std::size_t kTailSize = 128;

  // A journal in memory only.
  TReportJournal() = default;
  // A journal that is also kept durably in file (at ReportJournalPath for a run).
  explicit TReportJournal(TJournalFile* file) : file_(file) {}

  // Starts the journal of one report: no entries yet, nothing written. A run always knows the
  // report's identity; a journal without one is what the first version of the format holds.
  void Begin(std::string_view report_name,
             const std::optional<TReportIdentity>& identity = std::nullopt);
  // Takes an entry for path unless the report has one for that file already (names compared
  // without regard to case, as the file system does). Looks at the file outside the sharing
  // rule, so a slot may hold it open for writing. Raises IoError, with path, where the file
  // exists but cannot be looked at: a file that could not be put back is never touched. A
  // journal with a file appends the entry there (the first one creates the file, with the
  // header); it is durable only after Commit, which must come before the file changes. A
  // failure to write raises IoError with the journal's folder, and the entry is not taken.
  void Record(std::string_view path);
  // Record, but a file that cannot be looked at gives its code instead of raising (nothing is
  // taken then): for entries taken ahead of need.
  WinError TryRecord(std::string_view path);
  // Whether the report has an entry for path.
  bool Has(std::string_view path) const { return Find(path) != nullptr; }
  // The report's entry for path; null where it has none.
  const TJournalEntry* Find(std::string_view path) const;
  // Makes every entry taken so far durable (one sync); nothing where all are. Raises IoError.
  void Commit();
  // The report is archived: its changes stay. The journal file is not touched.
  void Clear();

  // Whether the journal file of this report has been created and not yet removed.
  bool OnDisk() const { return file_ != nullptr && file_->OnDisk(); }
  // The report's changes are durable and it is archived: removes the journal file and makes
  // the removal durable. Raises IoError with the journal's path.
  void Remove();
  // A report that failed: puts its files back (RestoreEntries, durably), then removes the
  // journal file. Never raises; gives 0 or the first code. Where a file could not
  // be put back, the journal file stays for the recovery at the next start.
  WinError TakeBack();
  // Lets the journal file go as it is, for the recovery at the next start.
  void Release();

  const std::string& ReportName() const { return report_name_; }
  const std::optional<TReportIdentity>& ReportIdentity() const { return identity_; }
  const std::vector<TJournalEntry>& Entries() const { return entries_; }

  // Byte form: a header with the report name and identity, then one line per entry, each with
  // its own check sum so that a torn last entry can be told from a whole one.
  std::string Serialise() const;
  static std::string SerialiseHeader(std::string_view report_name,
                                     const std::optional<TReportIdentity>& identity = std::nullopt);
  static std::string SerialiseEntry(const TJournalEntry& entry);
  // The journal that bytes hold; nullopt where the header is damaged. Entries are taken up to
  // the first one that is incomplete or damaged; *whole (when given) tells whether every byte
  // was part of a sound entry.
  static std::optional<TReportJournal> Parse(std::string_view bytes, bool* whole = nullptr);

 private:
  std::string report_name_;
  std::optional<TReportIdentity> identity_;
  std::vector<TJournalEntry> entries_;
  // The entries by their paths folded to upper case.
  std::unordered_map<std::string, std::size_t> recorded_;
  TJournalFile* file_ = nullptr;  // null: in memory only
};

// Takes the entry of one file as it is now, without any check against a journal. Gives 0 or
// the code of the platform call that failed.
WinError InspectFile(const std::string& path, TJournalEntry* entry);

// Puts every file of the entries back to its recorded state, the last entry first: a file that
// existed gets its old size and last bytes back, a file that did not is removed; each change is
// made durable (the file, or the folder of a removed one). A file that already is as recorded
// is left untouched, so a restore may be repeated. Tries every entry;
// gives 0, or the code of the first entry that could not be put back (and its path, where
// failed_path is given); *changed (where given) tells whether any file had to be put back.
WinError RestoreEntries(const std::vector<TJournalEntry>& entries,
                        std::string* failed_path = nullptr, bool* changed = nullptr);

// Makes the content of one closed file durable; a missing file is no failure.
WinError SyncFile(const std::string& path);

// A path with every letter in upper case: paths that the file system takes for one file fold to
// one string.
std::string FoldedPath(std::string_view path);

// The folder part of a path ("ОТЧЕТЫ\Новые" of "ОТЧЕТЫ\Новые\x.rpt"; empty: the working
// directory).
std::string FolderOf(std::string_view path);

}  // namespace ern
