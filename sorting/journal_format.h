// The byte form of the report journal. A run processes its reports in batches: their lines go to
// the output files report after report, and the reports of a batch move to the archive together
// at its end. The journal of a batch holds, for each of its reports in order, which file the
// report was and how every output file looked before that report first changed it, so that the
// changes of any report that did not reach the archive can be taken back; and what the report
// held once it was read to its end, by which the recovery knows it wherever it lies.
//
//     ERN-JOURNAL 4 <batch> <checksum>\n
//     R <n>:<report name> <volume> <file index> <size when opened> <checksum>\n
//     F <existed 0|1> <old size> <n>:<path> <n>:<old last bytes> <checksum>\n
//     F ...
//     D <size> <bytes read> <hash> <checksum>\n
//     R ...
//
// Every number is decimal, every field length-prefixed, so any bytes may stand in the names and
// tails. <batch> is a random number of 16 hex digits, and every line's checksum (eight hex digits
// of XXH3 seeded with the batch) covers it with the line's bytes, so a line of another batch
// never passes for one of this batch, whatever a torn write leaves. <hash> is the XXH3-128 of the
// report's first <bytes read> bytes (files/content_hash.h), 32 hex digits. The third version is
// the fourth without D lines, with FNV-1a checksums; its journals are still read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/content_hash.h"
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

// What a report held once the run had read it to its end: its size then, and the bytes read.
// The recovery knows the report by these wherever it now lies, also in a copy of the working
// folder, where every file identity is new.
struct TReportContent {
  std::uint64_t Size = 0;
  TContentDigest Read;

  bool operator==(const TReportContent&) const = default;
};

// One report of a batch, with the entries of the files it changed.
struct TJournalReport {
  std::string Name;  // in "ОТЧЕТЫ"
  TReportIdentity Identity;
  std::vector<TJournalEntry> Entries;
  std::optional<TReportContent> Content;  // none where the run had not read it to its end

  bool operator==(const TJournalReport&) const = default;
};

struct TJournal {
  static constexpr int kVersion = 4;

  int Version = kVersion;
  std::vector<TJournalReport> Reports;

  bool operator==(const TJournal&) const = default;
};

// The lines of the current version; version 3 for the tests of reading the third.
std::string JournalHeader(std::uint64_t batch, int version = TJournal::kVersion);
std::string JournalReportLine(std::uint64_t batch, std::string_view report_name,
                              const TReportIdentity& identity, int version = TJournal::kVersion);
std::string JournalEntryLine(std::uint64_t batch, const TJournalEntry& entry,
                             int version = TJournal::kVersion);
// The same, appended to *out.
void AppendJournalEntryLine(std::string* out, std::uint64_t batch, const TJournalEntry& entry);
std::string JournalContentLine(std::uint64_t batch, const TReportContent& content);
// The whole byte form of a batch in journal.Version (4, or 3 without content).
std::string JournalBytes(std::uint64_t batch, const TJournal& journal);

// The journal that bytes hold; nullopt where the header is damaged (a journal torn as its first
// line was written named no file) or of a version this program does not know. Lines are taken up
// to the first one that is incomplete or damaged; *whole (when given) tells whether every byte
// was part of a sound line.
std::optional<TJournal> ParseJournal(std::string_view bytes, bool* whole = nullptr);

}  // namespace ern
