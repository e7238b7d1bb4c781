// The byte form of the report journal. A run processes its reports in batches: their lines go to
// the output files report after report, and the reports of a batch move to the archive together
// at its end. The journal of a batch holds, for each of its reports in order, which file the
// report was and how every output file looked before that report first changed it, so that the
// changes of any report that did not reach the archive can be taken back.
//
//     ERN-JOURNAL 3 <batch> <checksum>\n
//     R <n>:<report name> <volume> <file index> <report size> <checksum>\n
//     F <existed 0|1> <old size> <n>:<path> <n>:<old last bytes> <checksum>\n
//     F ...
//     R ...
//
// Every number is decimal, every field length-prefixed, so any bytes may stand in the names and
// tails. <batch> is a random number of 16 hex digits, and every line's checksum (eight hex digits
// of FNV-1a) covers it with the line's bytes, so a line of another batch never passes for one of
// this batch, whatever a torn write leaves. The second version is the third with every tail
// min(128, old size) bytes long; the first version wrote one report named only:
//
//     ERN-JOURNAL 1 <n>:<report name> <checksum>\n   then F lines, checksums without a batch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/platform.h"

namespace ern {

// Which file a report was when the run opened it: its identity and size. The recovery trusts
// this, not the name: a report taken away, replaced or renamed is no longer the report the
// journal speaks of, and another file under its name is another report.
struct TReportIdentity {
  TFileIdentity File;
  std::uint64_t Size = 0;

  bool operator==(const TReportIdentity&) const = default;
};

// How one output file looked before a report first changed it. Appending changes only the end
// of a file (new bytes after the old end; the end-mark rule cuts only inside the last 128 bytes),
// so the old size and the old last 128 bytes are enough to put it back. Where those 128 bytes are
// known to hold no end mark, nothing before the old end can change but bytes that may not have
// reached the disk yet (those the pool still buffers, fewer than 128): the tail is then only
// those, possibly none.
struct TJournalEntry {
  static constexpr std::size_t kTailSize = 128;

  std::string Path;           // the output file, as the pool opens it
  bool Existed = false;       // false: the report created it, and the restore removes it
  std::uint64_t OldSize = 0;  // its size before the report
  std::string OldTail;        // its last bytes before the report: min(128, OldSize), or fewer

  bool operator==(const TJournalEntry&) const = default;
};

// One report of a batch, with the entries of the files it changed.
struct TJournalReport {
  std::string Name;                         // in "ОТЧЕТЫ"
  std::optional<TReportIdentity> Identity;  // none in a journal of the first version
  std::vector<TJournalEntry> Entries;

  bool operator==(const TJournalReport&) const = default;
};

// version: 3, or 2 for a journal of the second version (for the tests of reading it).
std::string JournalHeader(std::uint64_t batch, int version = 3);
std::string JournalReportLine(std::uint64_t batch, std::string_view report_name,
                              const TReportIdentity& identity);
std::string JournalEntryLine(std::uint64_t batch, const TJournalEntry& entry);
// The same, appended to *out.
void AppendJournalEntryLine(std::string* out, std::uint64_t batch, const TJournalEntry& entry);
// The whole byte form of a batch.
std::string JournalBytes(std::uint64_t batch, const std::vector<TJournalReport>& reports);
// The byte form of the first version, one report named only (its journals are still read).
std::string FirstVersionJournal(std::string_view report_name,
                                const std::vector<TJournalEntry>& entries);

// The reports that bytes hold, in order; nullopt where the header is damaged (a journal torn as
// its first line was written named no file). Lines are taken up to the first one that is
// incomplete or damaged; *whole (when given) tells whether every byte was part of a sound line.
std::optional<std::vector<TJournalReport>> ParseJournal(std::string_view bytes,
                                                        bool* whole = nullptr);

}  // namespace ern
