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
// The entries have a byte form (Serialise, Parse) so that they can be kept in a file and
// replayed after the program was stopped in the middle of a report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/platform.h"

namespace ern {

struct TJournalEntry {
  std::string Path;           // the output file, as the pool opens it
  bool Existed = false;       // false: the report created it, and the restore removes it
  std::uint64_t OldSize = 0;  // its size before the report
  std::string OldTail;        // its last min(128, OldSize) bytes before the report

  bool operator==(const TJournalEntry&) const = default;
};

class TReportJournal {
 public:
  static constexpr std::size_t kTailSize = 128;

  // Starts the journal of one report: no entries yet.
  void Begin(std::string_view report_name);
  // Takes an entry for path unless the report has one for that file already (names compared
  // without regard to case, as the file system does). Looks at the file outside the sharing
  // rule, so a slot may hold it open for writing. Raises IoError, with path, where the file
  // exists but cannot be looked at: a file that could not be put back is never touched.
  void Record(std::string_view path);
  // The report is archived: its changes stay.
  void Clear();

  const std::string& ReportName() const { return report_name_; }
  const std::vector<TJournalEntry>& Entries() const { return entries_; }

  // Byte form: a header with the report name, then one line per entry, each with its own check
  // sum so that a torn last entry can be told from a whole one.
  std::string Serialise() const;
  static std::string SerialiseHeader(std::string_view report_name);
  static std::string SerialiseEntry(const TJournalEntry& entry);
  // The journal that bytes hold; nullopt where the header is damaged. Entries are taken up to
  // the first one that is incomplete or damaged; *whole (when given) tells whether every byte
  // was part of a sound entry.
  static std::optional<TReportJournal> Parse(std::string_view bytes, bool* whole = nullptr);

 private:
  std::string report_name_;
  std::vector<TJournalEntry> entries_;
};

// Takes the entry of one file as it is now, without any check against a journal. Gives 0 or
// the code of the platform call that failed.
WinError InspectFile(const std::string& path, TJournalEntry* entry);

// Puts every file of the entries back to its recorded state, the last entry first: a file that
// existed gets its old size and last bytes back, a file that did not is removed. A file that
// already is as recorded is left untouched, so a restore may be repeated. Tries every entry;
// gives 0, or the code of the first entry that could not be put back.
WinError RestoreEntries(const std::vector<TJournalEntry>& entries);

}  // namespace ern
