// Looking at an output file for its journal entry, and putting files back to their entries.
#pragma once

#include <string>
#include <vector>

#include "files/platform.h"
#include "sorting/journal_format.h"

namespace ern {

// Takes the entry of one file as it is now. Looks at it outside the sharing rule, so a slot may
// hold it open for writing. Gives 0 or the code of the platform call that failed.
WinError InspectFile(const std::string& path, TJournalEntry* entry);

// Puts every file of the entries back to its recorded state, the last entry first: a file that
// existed gets its old size and last bytes back, a file that did not is removed; each change is
// made durable (the file, or the folder of a removed one). A file that already is as recorded
// is left untouched, so a restore may be repeated. A file shorter than its old size less its
// tail cannot come back (writing the tail would leave a gap): it is left alone and reported
// (31). Tries every entry; gives 0, or the code of the first entry that could not be put back
// (and its path, where failed_path is given); *changed (where given) tells whether any file had
// to be put back.
WinError RestoreEntries(const std::vector<TJournalEntry>& entries,
                        std::string* failed_path = nullptr, bool* changed = nullptr);

}  // namespace ern
