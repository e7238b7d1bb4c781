// The repair of a working folder after a run that was stopped in the middle of a batch of reports
// (a crash, a kill, a power cut): the journal "ОТЧЕТЫ\.journal" that such a run leaves behind
// names every report of the batch, which file it was, and how the output files looked before
// each report changed them.
//
// A report's fate follows from where that very file is now (its identity, not its name):
//  - archived: "ОТЧЕТЫ\Старые\" holds it under its name: its lines stay;
//  - archived half-way: both "ОТЧЕТЫ" and "Старые" hold it (a move made by link and unlink that
//    was cut between the two): the move is finished and its lines stay;
//  - anything else (still pending, taken away, replaced by another file, renamed): the report is
//    unfinished. The unfinished reports are taken back together: every output file gets back the
//    content it had before the first of them changed it (files they created are removed), made
//    durable, and the run log names each of them. A file that now stands under such a report's
//    name is another report, untouched.
// A batch archives its reports in order, so the archived ones come first; a report archived by
// hand after an unfinished one keeps the lines of every report before it. In every case the
// journal is then removed. A torn last entry is ignored: its file was not touched yet, since every
// entry is durable before its file changes; a journal torn within its header named no file at
// all. A recovery that cannot complete raises IoError and leaves the journal for the next try.
#pragma once

#include "files/run_log.h"

namespace ern {

// Repairs the working folder; the caller holds the run lock, or may change nothing in
// "ОТЧЕТЫ". A report whose changes are taken back gets one line in the log.
void RecoverReports(TRunLog& log);

// The recovery of a start of the window or ern-batch: takes the run lock for it and lets it go
// again. Where another run holds the lock, does nothing: that run has recovered the folder
// itself, and every run recovers before it routes anything. Nothing to do where there is no
// folder "ОТЧЕТЫ". Raises IoError where the recovery cannot complete.
void RecoverAtStartUp(TRunLog& log);

}  // namespace ern
