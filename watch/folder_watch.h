// What the system tells the watcher about the working folder, and the requests to stop. A
// notification only ever means "look again": what a report or a passport is, the watcher finds
// out by looking at it, so a notification lost, doubled or about the system's own files costs a
// look and nothing more.
#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace ern::watch {

class TStopRequest;

// What changed since the last wait, as far as the system told.
struct TFolderChanges {
  bool Reports = false;    // in "ОТЧЕТЫ": an entry came, went, was written or changed
  bool Archive = false;    // in "ОТЧЕТЫ\Старые"
  bool Exchanges = false;  // the working folder's own entries, or a passport in one of its folders
  bool Lost = false;  // the system lost count (its queue overflowed): anything may have changed
  // The Windows-1251 names of the entries of "ОТЧЕТЫ" and "ОТЧЕТЫ\Старые" that the system named.
  std::set<std::string> Names;

  bool Any() const { return Reports || Archive || Exchanges || Lost; }
  void Merge(const TFolderChanges& other);
};

class TFolderWatch {
 public:
  enum class TWake {
    Changes,   // *changes says what
    Deadline,  // the timeout passed without a change
    Stop,      // a stop has been asked for
  };

  virtual ~TFolderWatch() = default;

  // Blocks until the system tells of a change, a stop is asked for, or the timeout passes; adds
  // what changed to *changes. Returns at once where changes or a stop are waiting already.
  virtual TWake Wait(std::chrono::milliseconds timeout, TFolderChanges* changes) = 0;
  // Whether a stop has been asked for; cheap enough to be asked before each report of a run.
  virtual bool StopRequested() = 0;
  // Why the system does not tell of some or all changes (no notifications on a network file
  // system that does not give them, the system's limits reached), once: Windows-1251, for
  // standard error; empty where nothing new is wrong. The folder is still listed every minute.
  virtual std::string TakeProblem() { return {}; }
};

// Why a system watch misses changes, told once for each cause (TFolderWatch::TakeProblem).
class TWatchProblem {
 public:
  // why: the cause in Windows-1251; nothing new where it is the cause told last.
  void Tell(const std::string& why);
  std::string Take() { return std::exchange(text_, {}); }

 private:
  std::string text_;
  std::string last_why_;
};

// The system's own notifications about the working folder (the current directory) and its
// folders: inotify on Linux, ReadDirectoryChangesW on Windows; the stop comes from `stop`. Where
// the system gives no notifications, the watch waits for the stop and the timeout only, and
// TakeProblem says why.
std::unique_ptr<TFolderWatch> SystemFolderWatch(TStopRequest& stop);

}  // namespace ern::watch
