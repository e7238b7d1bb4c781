// The repair of a working folder after a run that was stopped in the middle of a report (a crash,
// a kill, a power cut): the report journal "ОТЧЕТЫ\.journal" that such a run leaves behind tells
// how the output files of its report looked before the report changed them.
//
//  - no journal: nothing to do;
//  - the journal's report is still pending in "ОТЧЕТЫ": its output files get back the content
//    they had before it (files it created are removed), which is made durable;
//  - the report is no longer pending (it was archived before the run stopped): its lines stay;
//  - in both cases the journal is then removed. A torn last entry is ignored: its file was not
//    touched yet, since every entry is durable before its file changes; a journal torn within its
//    header named no file at all.
// A recovery that cannot complete raises IoError and leaves the journal for the next try.
#pragma once

namespace ern {

// Repairs the working folder; the caller holds the run lock.
void RecoverReports();

// The recovery of a start of the window or ern-batch: takes the run lock for it and lets it go
// again. Where another run holds the lock, does nothing: that run has recovered the folder
// itself, and every run recovers before it routes anything. Nothing to do where there is no
// folder "ОТЧЕТЫ". Raises IoError where the recovery cannot complete.
void RecoverAtStartUp();

}  // namespace ern
