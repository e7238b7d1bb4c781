// The repair of a working folder after a run that was stopped in the middle of a batch of reports
// (a crash, a kill, a power cut): the journal "ОТЧЕТЫ\.journal" that such a run leaves behind
// names every report of the batch, what it held once read (its size and the hash of its bytes)
// and how the output files looked before each report changed them.
//
// A report is the bytes the run read: it is known by them wherever it lies now, also in a copy of
// the working folder (restored from a backup, moved to another disk), where every file is new.
//  - archived: "ОТЧЕТЫ\Старые\" holds it under its name: its lines stay, and so do those of every
//    report of the batch before it, since taking those back would cut its lines from the files
//    they share (a batch moves its reports once the output of all is durable, in order; a power
//    cut may keep a later move and lose an earlier one, and the staff may archive a report by
//    hand after a stop). Such a report still in "ОТЧЕТЫ" gets its move finished; where both
//    folders hold it, the name in "ОТЧЕТЫ" goes;
//  - every report after the last archived one is unfinished (still pending, taken away, replaced
//    by another file, renamed): the unfinished reports are taken back together: every output
//    file gets back the content it had before the first of them changed it (files they created
//    are removed), made durable, and the run log names each of them. A file that now stands
//    under such a report's name is another report, untouched.
// In every case the journal is then removed. A torn last
// entry is ignored: its file was not touched yet, since every entry is durable before its file
// changes; a journal torn within its header named no file at all. A recovery that cannot complete
// raises IoError and leaves the journal for the next try, as it leaves a journal of a later
// version of the program (kNotSupported, with "ОТЧЕТЫ").
#pragma once

#include <string>

#include "files/run_log.h"

namespace ern {

// Repairs the working folder; the caller holds the run lock, or may change nothing in
// "ОТЧЕТЫ". A report whose changes are taken back gets one line in the log.
void RecoverReports(TRunLog& log);

// The same, in a run whose batch stopped at a report that changed after it was read: that report
// gets "Отменена обработка измененного отчета " and its name in the log instead.
void RecoverBatch(TRunLog& log, const std::string& changed_report);

// The recovery of a start of the window or ern-batch: takes the run lock for it and lets it go
// again. Where another run holds the lock, does nothing: that run has recovered the folder
// itself, and every run recovers before it routes anything. Nothing to do where there is no
// folder "ОТЧЕТЫ". Raises IoError where the recovery cannot complete.
void RecoverAtStartUp(TRunLog& log);

}  // namespace ern
