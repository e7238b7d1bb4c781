// The exclusion of runs in one working folder: two runs at once (two windows, a window and a
// scheduled ern-batch) would route the same reports twice. A run, and the recovery, holds the
// hidden lock file "ОТЧЕТЫ\.lock" while it works; a second one does not wait but ends with
// RunBusyError. The lock belongs to the process: the system lets it go when the process ends,
// however it ends, so a crashed run leaves no lock behind. Between runs nothing is held.
#pragma once

#include <exception>
#include <string>

#include "files/platform.h"

namespace ern {

// "ОТЧЕТЫ\.lock".
std::string RunLockPath();
// "ОТЧЕТЫ": the path an error names where it concerns one of the system's own hidden files
// there (the lock, the journal), which the user has never heard of.
std::string ReportFolderPath();

// Whether a lock could not be made because the user may not change "ОТЧЕТЫ" (5 access denied,
// 19 write-protected). Such a run goes on unguarded: it cannot change anything there either,
// since every change of a report's outputs needs the journal in "ОТЧЕТЫ" first, and the first
// change it tries ends it with that change's own error.
bool MayNotChange(WinError error);

// Another run holds the working folder. Shown by the front ends as an IoError is: the message,
// then the working folder on a line of its own.
class RunBusyError : public std::exception {
 public:
  // The working folder is the current directory, as the staff know it (full path).
  RunBusyError();
  // The Windows-1251 message.
  const std::string& Message() const { return message_; }
  // The Windows-1251 full path of the working folder; may be empty.
  const std::string& Path() const { return path_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
  std::string path_;
};

class TRunLock {
 public:
  TRunLock() = default;
  // Releases a lock still held; a failure of that leaves at most the hidden file, which the next
  // run takes over.
  ~TRunLock();
  TRunLock(const TRunLock&) = delete;
  TRunLock& operator=(const TRunLock&) = delete;

  // Gives 0 (held), 3 where there is no folder "ОТЧЕТЫ" (nothing is held, and no report can be
  // pending), 32 where another run holds it, or the code of another failure.
  WinError Take();
  // Take, raising: true the run may go on (held, or unguarded where MayNotChange); false no
  // folder "ОТЧЕТЫ"; RunBusyError where another run holds it; IoError with the path of
  // "ОТЧЕТЫ" for any other failure.
  bool TakeOrRaise();
  // Lets the lock go (nothing where none is held); gives the code of the release.
  WinError Release();

  bool Held() const { return held_; }

 private:
  bool held_ = false;
  Platform* platform_ = nullptr;  // the platform that gave the lock, which lets it go
  Platform::Handle handle_ = 0;
};

}  // namespace ern
