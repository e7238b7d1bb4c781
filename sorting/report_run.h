// The report run: every pending report "ОТЧЕТЫ\*.rpt" sorted into the output files and moved to
// the archive "ОТЧЕТЫ\Старые\".
#pragma once

#include <functional>
#include <string>

#include "files/run_log.h"
#include "sorting/main_state.h"

namespace ern {

// What a caller may ask of a run beyond the defaults (every listed report, as the window and
// ern-batch run).
struct TRunOptions {
  // Which of the listed reports the run takes, by the name the listing gives; empty: all. The run
  // counts and logs only those it takes ("Файлов отчетов нет" where it takes none).
  std::function<bool(const std::string& name)> Take;
  // Where an error ends the run: set to the name of the report under way then (which stays
  // pending, without trace), empty where the error came outside any report.
  std::string* FailedReport = nullptr;
};

// Processes every listed report, in batches whose reports move to the archive together once their
// output is durable. Raises the IoError that ended the run, after every open file is closed, the
// report in progress has left no trace in the output, and the reports before it are archived.
void ProcessReports(const TMainState& state, TRunLog& log, const TRunOptions& options = {});

}  // namespace ern
