// The exclusion of runs in one working folder: two runs at once (two windows, a window and a
// scheduled ern-batch) would route the same reports twice. A run, and the recovery, holds the
// hidden lock file "ОТЧЕТЫ\.lock" while it works; a second one does not wait but ends with
// RunBusyError. The lock belongs to the process: the system lets it go when the process ends,
// however it ends, so a crashed run leaves no lock behind. Between runs nothing is held.
#pragma once

#include <string>

#include "files/io_error.h"
#include "files/platform.h"

namespace ern {

// "ОТЧЕТЫ\.lock".
std::string RunLockPath();
// "ОТЧЕТЫ": the path an error names where it concerns one of the system's own hidden files
// there (the lock, the journal), which the user has never heard of.
std::string ReportFolderPath();

// Another run holds the working folder: the message, then the working folder (its full path, as
// the staff know it) on a line of its own.
class RunBusyError : public Error {
 public:
  RunBusyError();
};

class TRunLock {
 public:
  TRunLock() = default;
  // Releases a lock still held; a failure of that leaves at most the hidden file, which the next
  // run takes over.
  ~TRunLock();
  TRunLock(const TRunLock&) = delete;
  TRunLock& operator=(const TRunLock&) = delete;

  enum class Outcome {
    Held,
    // No folder "ОТЧЕТЫ": nothing is held, and no report can be pending.
    NoReportFolder,
    // The user may not change "ОТЧЕТЫ" (access denied, a write-protected medium): nothing is
    // held, and the run goes on unguarded. It cannot change anything there either, since every
    // change of a report's outputs needs the journal in "ОТЧЕТЫ" first, and every move of a
    // report needs "ОТЧЕТЫ": the first change it tries ends it with that change's own error.
    Unguarded,
  };
  // Takes the lock. Raises RunBusyError where another run holds it, and IoError with the path of
  // "ОТЧЕТЫ" (the user knows the folder, not the hidden file) for any other failure.
  Outcome Take();
  // Lets the lock go (nothing where none is held). Raises IoError where the release fails: at
  // most the hidden file stays, which the next run takes over.
  void Release();

  bool Held() const { return held_; }

 private:
  bool held_ = false;
  TPlatform* platform_ = nullptr;  // the platform that gave the lock, which lets it go
  TPlatform::Handle handle_ = 0;
};

}  // namespace ern
