// What the POSIX platform knows about the names of the folders it searches without regard to
// case. A path whose exact spelling is missing costs a read of its folder to rule out a name
// that differs only in case; for a folder of many files (the output folder of a year of runs)
// that read costs far more than the file operation. So the platform keeps, for a few folders,
// the case-folded names (as 32-bit hashes) of their entries, and the kernel tells it of every
// entry made in them since (inotify), whoever makes it. A name whose hash is not among them is
// known to be missing; any other answer sends the caller to read the folder as before.
//
// Kept only for folders on local file systems (where inotify sees every change) that are large
// enough for reading them to matter (16 KiB of entries by stat, some 300 names on ext4); at most
// a few folders, each of at most about 260,000 names (4 MiB); entries that go away are not
// forgotten, which only costs a read where a name comes back. Everything else — no inotify, no
// /proc, a full queue of events, a folder replaced or moved — forgets what is kept and reads the
// folder.
#pragma once

#include <string>
#include <string_view>

namespace ern::posix {

// True when the folder (a path for the system calls; "" is the working directory) is known to
// hold no entry whose name equals wanted (Windows-1251) without regard to case. False: not known,
// the caller reads the folder.
bool KnownMissing(const std::string& folder, std::string_view wanted);

// For tests and measurements: off, every question is answered "not known".
void UseFolderNames(bool on);

// For tests: the size (as stat gives it) from which a folder's names are kept; negative: the
// default.
void LearnFoldersFrom(long long folder_size);

// For tests: how many times a folder has been read to learn its names.
long FolderNameReads();

}  // namespace ern::posix
