// The parts of the POSIX platform that tests and messages look at directly.
#pragma once

#include <string_view>

#include "files/platform.h"

namespace ern::posix {

// The Windows error number of an errno value: the one table where the platform's own error
// conditions become the codes that the system reports.
WinError WinErrorOf(int err);

// The errno of this thread's last failed system call inside the platform (0 where the last
// failure had no errno, e.g. a name that Windows-1251 cannot write).
int LastOsError();

// Whether a Windows-1251 name matches a wildcard pattern as the folder listing matches it: "*"
// any run, "?" one character, letters without regard to case, a final ".*" also matching names
// without a dot (so "*.*" matches every name) and a final "." matching names without a dot.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// For tests: moves as on a file system without the no-replace rename (a new link, then the old
// name's removal), so that this way is exercised where the file system has the rename.
void UseLinkForMoves(bool on);

}  // namespace ern::posix
