// What every front end does when it opens a working folder, before any run.
#pragma once

#include "exchanges/main_state.h"
#include "exchanges/run_log.h"

namespace ern {

// Creates "ОТЧЕТЫ\Новые\" and "ОТЧЕТЫ\Старые\" where they are missing; a failure leaves no
// trace ("ОТЧЕТЫ" itself is never created).
void PrepareReportFolders();

// Discovery of the exchanges, then the report folders. An IoError of the discovery propagates
// before the folders are touched.
void StartUp(TMainState& state, TRunLog& log);

}  // namespace ern
