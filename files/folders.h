// Moving files, and testing, creating and listing folders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/io_error.h"
#include "files/platform.h"

namespace ern {

// Moves a file to a new path, never replacing anything (kAlreadyExists). Codes: kFileNotFound,
// kPathNotFound, kAccessDenied, kSharingViolation, kAlreadyExists, ...
void RenamePath(std::string_view path, std::string_view new_path, TFailure mode = TFailure::Raise);

// Folder operations report by their result alone.
bool FolderExists(std::string_view path);
bool CreateFolder(std::string_view path);

// The folder part of a path ("ОТЧЕТЫ\Новые" of "ОТЧЕТЫ\Новые\x.rpt"; empty: the working
// directory).
std::string FolderOf(std::string_view path);

// The full path of the working directory in Windows-1251, as the staff know their folder; "."
// where it cannot be named so.
std::string WorkingFolderPath();

// One listing of a folder: Start, then Next while each gives 0, then End (always).
class ListFolder {
 public:
  ListFolder() = default;
  ~ListFolder();  // ends the listing if the caller has not
  ListFolder(const ListFolder&) = delete;
  ListFolder& operator=(const ListFolder&) = delete;

  // Gives success and the first entry, or a code: kFileNotFound no name matches, kPathNotFound
  // folder missing, kNoMoreFiles names match but the filter skips them all. The filter skips an
  // entry that carries one of the bits hidden, system, volume label or folder that accepted does
  // not include.
  WinError Start(std::string_view pattern, std::uint32_t accepted, TFolderEntry* entry);
  // Gives success and the next entry, or a code (kNoMoreFiles after the last).
  WinError Next(TFolderEntry* entry);
  // Releases the listing; does nothing where the start reported a code.
  void End();

  // Whether a code of Start or Next ends a listing as an answer about the folder: kFileNotFound
  // (no name matches), kPathNotFound (the folder is missing), kNoMoreFiles (no more entries). Any
  // other code means the folder could not be read, and taking it for an empty folder would pass
  // pending work over.
  static bool IsEnd(WinError code);

 private:
  TPlatform* platform_ = nullptr;  // the platform that started the listing
  TPlatform::FindHandle handle_ = 0;
  bool open_ = false;
  std::uint32_t accepted_ = 0;
};

}  // namespace ern
