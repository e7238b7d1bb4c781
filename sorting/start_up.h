// What every front end does when it opens a working folder, before any run.
#pragma once

#include "files/run_log.h"
#include "sorting/main_state.h"

namespace ern {

// Creates "ОТЧЕТЫ\Новые\" and "ОТЧЕТЫ\Старые\" where they are missing; a failure leaves no
// trace ("ОТЧЕТЫ" itself is never created).
void PrepareReportFolders();

// The recovery of a run that was stopped in the middle of a report, then the discovery of the
// exchanges, then the report folders. An IoError of the discovery propagates before the folders
// are touched. Where the recovery fails, discovery and folders still run and then its error
// propagates (the first error wins); the next run retries the recovery before anything else.
void StartUp(TMainState& state, TRunLog& log);

}  // namespace ern
