// Who else writes a report, on Linux: a read lease (F_SETLEASE) cannot be had while any process
// has the file open for writing, and it is broken as soon as one opens it for writing or cuts it.
// So a lease gives the report the sharing rule of Windows towards every program, not only those
// that take the same locks. The opener that breaks a lease waits (up to the system's lease break
// time) until the holder lets the file go, so nothing is written while the run still holds it; the
// holder sees the break at its next look (LeaseHeld) and takes the report back.
#pragma once

#include "files/platform.h"

namespace ern::posix {

// Takes a read lease on fd (opened for reading only). kSuccess with *leased set where it is held;
// kSharingViolation where a process has the file open for writing; kSuccess with *leased clear
// where no lease can be had (a file of another owner without the right to lease it, a file system
// without leases): the caller then watches the file's size and time of the last write instead.
WinError TakeReadLease(int fd, bool* leased);

// Whether the read lease taken on fd is still held, with no break under way.
bool LeaseHeld(int fd);

}  // namespace ern::posix
