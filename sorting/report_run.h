// The report run: every pending report "ОТЧЕТЫ\*.rpt" sorted into the output files and moved to
// the archive "ОТЧЕТЫ\Старые\".
#pragma once

#include "files/run_log.h"
#include "sorting/main_state.h"

namespace ern {

// Processes every listed report, in batches whose reports move to the archive together once their
// output is durable. Raises the IoError that ended the run, after every open file is closed, the
// report in progress has left no trace in the output, and the reports before it are archived.
void ProcessReports(const TMainState& state, TRunLog& log);

}  // namespace ern
