// The one table where the POSIX platform's error conditions become the Windows numbers that the
// system reports.
#pragma once

#include "files/platform.h"

namespace ern::posix {

// The Windows error number of an errno value (0 for 0; a value without its own number is
// kGenFailure).
WinError WinErrorOf(int err);

}  // namespace ern::posix
