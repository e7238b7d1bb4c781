// Paths of the system on the Linux disk: Windows-1251 paths with "\" separators become UTF-8 paths
// for the system calls, and names are found without regard to case.
//
// A path is resolved one component at a time, exact spelling first, then a search of the folder
// for a name equal without regard to case; a path whose exact spelling exists costs one stat(), a
// missing one a read of its folder unless its names are known (folder_names.h).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "files/platform.h"

namespace ern::posix {

class TFolderNames;

// The longest path that any operation takes.
inline constexpr std::size_t kMaxPath = 259;

inline bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Bytes that no Windows name may hold (besides the separators).
bool IsForbiddenInName(char c);

// A UTF-8 folder path and a name within it ("" is the working directory, "/" the root).
std::string Join(const std::string& folder, const std::string& name);

// The path for the system calls in the exact spelling given (which may not exist): what an open
// tries first. Checks the path as Resolve does (kPathNotFound, kInvalidName).
WinError ExactNative(const std::string& path, std::string* native, bool* trailing);

// A path mapped onto the disk.
struct TResolved {
  std::string native;     // UTF-8 path for the system calls
  std::string folder;     // UTF-8 path of the folder that holds the last component
  std::string given;      // UTF-8 of the last component as the caller spelled it
  std::string name;       // Windows-1251 last component, as stored where it exists
  bool exists = false;    // native names an existing entry (st is valid)
  bool trailing = false;  // the path ended in a separator
  struct stat st {};
};

// Maps a Windows-1251 path onto the disk. A missing last component is no failure (exists stays
// false, native carries the spelling given); a missing folder on the way is kPathNotFound. An
// empty path names the working directory where allow_empty is set, and is kPathNotFound
// otherwise. names (may be null) answers for the folders whose names it keeps. exact_missing:
// the caller has just found the exact spelling missing (ENOENT), which is not looked for again.
WinError Resolve(const std::string& path, TFolderNames* names, TResolved* r, bool allow_empty,
                 bool exact_missing = false);

}  // namespace ern::posix
