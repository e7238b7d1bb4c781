// A report read ahead of its routing, once, the first time it finds every slot in use (where a
// journal needs its entries; TOutputPool::RouteRecord): every file its record lines go to is
// given to the caller, which takes the file's entry ahead of need, so that one sync of the
// journal covers them all instead of one sync for each replacement. Each record line met is kept
// with a hash of the line, its key and its file, so that routing a line met costs neither its key
// nor a look-up, where the line's hash shows it is the very line (a line that is not goes by its
// own bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sorting/key_file.h"
#include "sorting/output_files.h"
#include "sorting/quick_hash.h"
#include "sorting/report_scan.h"
#include "sorting/sort_keys.h"

namespace ern {

class TReadAhead {
 public:
  // A record line as the read-ahead met it.
  struct TLineMet {
    std::uint64_t Hash;     // of the line
    std::uint64_t KeyHash;  // of its key in upper case
    std::size_t KeyAt;      // where its key stands among the keys met (KeyOf)
    std::size_t KeySize;
    TKeyFile* File;  // null for a key that cannot name a file
  };
  // At most so many lines are kept; the lines after them are routed as without reading ahead.
  static constexpr std::size_t kMostLinesMet = 65536;
  // The most entries taken ahead for one report: their paths and tails stay in memory.
  static constexpr std::size_t kMostEntriesAhead = 32768;
  // Takes the entry of a file its lines go to (key as the line spells it); true where it took
  // one now.
  using TTakeEntry = std::function<bool(TKeyFile& file, std::string_view key)>;

  // A new report, being read as reading tells (null: it cannot be read ahead); nothing is met.
  // reading outlives the report.
  void BeginReport(const TReportReading* reading) {
    reading_ = reading;
    done_ = false;
    ++report_;
    met_.clear();
    keys_.clear();
    routed_ = 0;
  }
  // Whether the report is still to be read ahead: only once.
  bool Due() const { return reading_ != nullptr && !done_; }
  // Reads the report ahead, through its handle, which is left where the reader had it: keeps each
  // record line's key (search) and file (files, made where the key is new and can name a file),
  // and gives each file once to take_entry, until take_entry has taken kMostEntriesAhead. A key
  // that cannot name a file, or a file whose entry cannot be taken, ends the run when the line
  // itself comes to be routed, as without reading ahead. Raises IoError where the report cannot
  // be read.
  void Read(const TKeySearch& search, TOutputFiles& files, const TTakeEntry& take_entry);
  // The record line about to be routed, where the read-ahead met it as the next one: its key and
  // file; null otherwise. Counts the line.
  const TLineMet* Next(std::string_view line) {
    const TLineMet* met = nullptr;
    if (routed_ < met_.size() && met_[routed_].Hash == HashOf(line))
      met = &met_[routed_];
    ++routed_;
    return met;
  }
  std::string_view KeyOf(const TLineMet& met) const {
    return std::string_view(keys_).substr(met.KeyAt, met.KeySize);
  }

 private:
  const TReportReading* reading_ = nullptr;
  bool done_ = false;
  std::uint64_t report_ = 0;  // the report under way (TKeyFile::ReadAheadReport)
  std::vector<TLineMet> met_;
  std::string keys_;        // the keys of the lines met, one after another
  std::size_t routed_ = 0;  // the record lines of the report routed so far
};

}  // namespace ern
