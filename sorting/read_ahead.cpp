/*
 * Walks the report before routing, keeping record lines in the order Next compares them and
 * offering each file at most once to the callback.
 */
#include "sorting/read_ahead.h"

#include "sorting/key_name.h"

namespace ern {

void TReadAhead::Read(const TKeySearch& search, TOutputFiles& files, const TTakeEntry& take_entry) {
  done_ = true;
  std::string key;
  std::size_t taken = 0;
  TReportScan::EachLine(*reading_, [&](std::string_view line) {
    if (!IsRecordLine(line))
      return true;
    search.SortKeyInto(line, &key);
    TKeyFile* file = files.Find(key);
    const std::uint64_t key_hash = HashOf(files.Folded());
    if (file == nullptr && !KeyNameError(key))
      file = &files.Make(key);
    if (met_.size() < kMostLinesMet) {
      // Lines with a null file are kept too, since Next pairs lines by position.
      met_.push_back({HashOf(line), key_hash, keys_.size(), key.size(), file});
      keys_ += key;
    }
    // Most keys come back many times in a report: each is looked at once.
    if (file == nullptr || file->ReadAheadReport == report_)
      return true;
    // Marked before the call, so a file refused once is not offered again.
    file->ReadAheadReport = report_;
    if (take_entry(*file, key))
      ++taken;
    return taken < kMostEntriesAhead;
  });
}

}  // namespace ern
