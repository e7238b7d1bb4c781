// The journal entries of the report under way. Before a report first changes an output file the
// file's entry is taken (TReportJournal): whether the file existed, its size and its last bytes,
// as the reports before this one left it. For a file the pool holds open that is its bytes on
// disk followed by those still in its buffer (fewer than 128, so all inside the entry's tail):
// putting the tail back puts back buffered bytes too, whether or not they had reached the disk.
// Where the pool knows the file's end (it holds the file, or finds it as it left it) the entry is
// taken from what it knows, without reading the file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "files/line_file.h"
#include "sorting/key_file.h"
#include "sorting/report_journal.h"

namespace ern {

class TReportEntries {
 public:
  // journal may be null: then no entry is taken (a pool that records nothing).
  explicit TReportEntries(TReportJournal* journal) : journal_(journal) {}

  bool Journaled() const { return journal_ != nullptr; }
  // A new report: no file has its entry yet. Reports are numbered from 1 (TKeyFile::EntryReport).
  void BeginReport() {
    ++report_;
    taken_.clear();
  }
  // Whether the report under way has the file's entry, whose tail then holds whatever the file
  // still buffers.
  bool Has(const TKeyFile& file) const { return file.EntryReport == report_; }
  // Whether the file was missing when the report under way took its entry: there is nothing to
  // append to.
  bool FoundMissing(const TKeyFile& file) const {
    return journal_ != nullptr && Has(file) && !file.Existed;
  }
  // Takes the file's entry, once per report: true where the report has it (now or already),
  // false where may_fail and the file cannot be looked at; without may_fail that raises IoError
  // with the path. held is the open LineFile through which the pool holds the file (null where
  // it holds none). Taken, in this order of preference, from held, from how the pool left the
  // file where it is still of that size (one look at the file, not a read of it), or by looking
  // at the file. The output path is made from the key here. Only for a journaled pool.
  bool Take(TKeyFile& file, std::string_view key, const LineFile* held, bool may_fail);
  // Every entry taken so far is durable: the journal's sync, where an entry was taken since the
  // last one. Comes before every call that may change an output file. Raises IoError.
  void Commit() {
    if (journal_ != nullptr)
      journal_->Commit();
  }
  // Whether the report under way has taken any entry.
  bool Any() const { return journal_ != nullptr && !journal_->Entries().empty(); }
  // The files whose entries the report under way has taken, in that order.
  const std::vector<TKeyFile*>& Files() const { return taken_; }

 private:
  TReportJournal* journal_;
  std::uint64_t report_ = 0;  // the report under way
  std::vector<TKeyFile*> taken_;
};

}  // namespace ern
