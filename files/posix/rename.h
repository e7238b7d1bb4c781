// A move that never replaces: renameat2 with RENAME_NOREPLACE, and a new link followed by the
// removal of the old name where the file system lacks that rename (a link never replaces
// either). Never a test followed by a rename.
#pragma once

#include <string>

#include "files/platform.h"
#include "files/posix/paths.h"

namespace ern::posix {

// Moves the existing entry source to the native path target, which must not exist. by_link takes
// the second way at once (tests: so that it is exercised where the file system has the rename).
// A folder cannot move by a link: kAccessDenied.
WinError RenameNoReplace(const TResolved& source, const std::string& target, bool by_link);

}  // namespace ern::posix
