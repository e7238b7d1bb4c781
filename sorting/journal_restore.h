// Looking at an output file for its journal entry, and putting files back to their entries.
#pragma once

#include <string>
#include <vector>

#include "sorting/journal_format.h"

namespace ern {

// The entry of one file as it is now (a missing file: one that did not exist). Looks at it
// outside the sharing rule, so a slot may hold it open for writing. Raises IoError, with the
// path, where the file is there but cannot be looked at.
TJournalEntry InspectFile(const std::string& path);

// Puts every file of the entries back to its recorded state, the last entry first: a file that
// existed gets its old size and last bytes back, a file that did not is removed; each change is
// made durable (the file, or the folder of a removed one). A file that already is as recorded
// is left untouched, so a restore may be repeated. A file that is gone, or shorter than its old
// size less its tail, cannot come back from its tail (writing the tail would leave a gap): it is
// left as it is. Tries every entry, then raises IoError for the first that could not be put back
// (kFileNotFound for a file gone, kGenFailure for one too short, or the code of the call that
// failed, with the file's path); gives whether any file had to be put back.
bool RestoreEntries(const std::vector<TJournalEntry>& entries);

}  // namespace ern
