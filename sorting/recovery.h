// The repair of a working folder after a run that was stopped in the middle of a report (a crash,
// a kill, a power cut): the report journal "ОТЧЕТЫ\.journal" that such a run leaves behind tells
// which file the report was and how its output files looked before the report changed them.
//
// The report's fate follows from where that very file is now (its identity, not its name):
//  - archived: "ОТЧЕТЫ\Старые\" holds it under its name: its lines stay;
//  - archived half-way: both "ОТЧЕТЫ" and "Старые" hold it (a move made by link and unlink that
//    was cut between the two): the move is finished and its lines stay;
//  - anything else (still pending, taken away, replaced by another file, renamed): the report is
//    unfinished, and its output files get back the content they had before it (files it created
//    are removed), made durable; the run log names the report. A file that now stands under its
//    name is another report, untouched.
// In every case the journal is then removed. A torn last entry is ignored: its file was not
// touched yet, since every entry is durable before its file changes; a journal torn within its
// header named no file at all. A recovery that cannot complete raises IoError and leaves the
// journal for the next try.
#pragma once

#include "exchanges/run_log.h"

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
