// The Windows sharing rule on Linux: every disk-file open but Inspect takes an open file
// description lock on the whole file (a read lock for Read, a write lock otherwise). Such locks
// conflict between descriptors of this process as well as between processes, so two LineFiles of
// one run exclude each other just as a LineFile and another program do, and the kernel lets them
// go when the descriptor closes or the process ends, however it ends. Programs that take no locks
// are not held off.
#pragma once

#include <string>

#include "files/platform.h"

namespace ern::posix {

// Takes a lock of the open file description (F_RDLCK or F_WRLCK) on the whole file, however it
// grows, without waiting: kSharingViolation where someone holds a conflicting one. A file system
// without these locks gives kSuccess: the open goes ahead unshared rather than failing.
WinError LockWholeFile(int fd, short type);

// Whether anyone holds the disk file at native (any lock of an open file description other than
// the one opened here): kSharingViolation where someone does. While the descriptor given in
// *probe stays open it holds a read lock, so no writer can take the file meanwhile; the caller
// closes it. *probe is -1 where the call fails, or where the file cannot be opened to look (then
// nobody of this system holds it through this process's rights either).
WinError ProbeHolders(const std::string& native, int* probe);

}  // namespace ern::posix
