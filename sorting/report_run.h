// The report run: every pending report "ОТЧЕТЫ\*.rpt" sorted into the output files and moved to
// the archive "ОТЧЕТЫ\Старые\".
#pragma once

#include "exchanges/main_state.h"
#include "exchanges/run_log.h"

namespace ern {

// Processes every listed report. Raises the IoError that ended the run, after every open file is
// closed and the report in progress has left no trace in the output.
void ProcessReports(const TMainState& state, TRunLog& log);

}  // namespace ern
