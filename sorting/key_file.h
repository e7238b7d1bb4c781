// What a run knows of one output file: one record per key in upper case (keys that differ only in
// case name one file), made when the key first comes and kept to the end of the run, so that a
// replacement finds everything about the file by one look-up instead of folding and hashing its
// path for every question. The parts of the pool each keep their own fields here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/line_file.h"

namespace ern {

struct TKeyFile {
  // The output files (TOutputFiles, output_files.h): the file while its key has no slot.
  LineFile Aside;                        // open while the file is set aside
  std::optional<LineFile::Ending> Left;  // how the pool left the file when it last closed it

  // The entries of the reports (TReportEntries, report_entries.h).
  std::string Path;               // the output path, as the key spelt it whose entry was taken last
  std::uint64_t EntryReport = 0;  // the report whose entry it has
  bool Existed = false;           // whether the file existed by that entry

  // The read-ahead (TReadAhead, read_ahead.h).
  std::uint64_t ReadAheadReport = 0;  // the report whose read-ahead looked at it

  // The batch (TBatchFiles, batch_files.h).
  bool InBatch = false;  // a report of the batch changed it

  bool SetAside() const { return Aside.GetState() == LineFile::State::Writing; }
};

}  // namespace ern
