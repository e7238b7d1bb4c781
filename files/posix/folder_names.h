// What the POSIX platform knows about the names of the folders it searches without regard to
// case. A path whose exact spelling is missing costs a read of its folder to rule out a name that
// differs only in case; for a folder of many files (the output folder of a year of runs) that read
// costs far more than the file operation. So the platform keeps, for a few folders, the
// case-folded names (as 32-bit hashes) of their entries, and the kernel tells it of every entry
// made in them since (inotify), whoever makes it. A name whose hash is not among them is known to
// be missing; any other answer sends the caller to read the folder as before.
//
// Kept only for folders on local file systems (where inotify sees every change) that are large
// enough for reading them to matter (16 KiB of entries by stat, some 300 names on ext4); at most a
// few folders, each of at most about 260,000 names (4 MiB); entries that go away are not
// forgotten, which only costs a read where a name comes back. Everything else — no inotify, no
// /proc, a full queue of events, a folder replaced or moved — forgets what is kept and reads the
// folder. A child of fork shares its parent's queue of events: taking them would rob the parent,
// so a child starts afresh with a queue of its own.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ern::posix {

class TFolderNames {
 public:
  // A smaller folder (by the size that stat gives it: on ext4 four blocks of entries, some 300
  // names) is read at every question: that is cheap, and a watch makes every write on its file
  // system a little dearer (the kernel looks for watchers of a written file's folder). Unless it
  // is asked about again and again, as the new output folder of a run is for each of thousands
  // of keys before their files are made: from the kAsksToLearn-th question on it is learned too.
  static constexpr long long kLearnFrom = 16384;
  static constexpr int kAsksToLearn = 32;

  // Keeps the names of folders from that size on.
  explicit TFolderNames(long long learn_from = kLearnFrom);
  ~TFolderNames();
  TFolderNames(const TFolderNames&) = delete;
  TFolderNames& operator=(const TFolderNames&) = delete;

  // True when the folder (a path for the system calls; "" is the working directory) is known to
  // hold no entry whose name equals wanted (Windows-1251) without regard to case. False: not
  // known, the caller reads the folder. folder_stat, where given, is the folder's stat taken by
  // the caller a moment ago, which serves instead of another.
  bool KnownMissing(const std::string& folder, std::string_view wanted,
                    const struct stat* folder_stat = nullptr);

  // How many times a folder has been read to learn its names.
  long Reads() const;

 private:
  struct Folder;

  bool Ready();
  Folder* Find(const std::string& path);
  Folder* ByWatch(int watch);
  void Forget(Folder* f, bool remove_watch);
  void ForgetAll();
  bool Learn(const std::string& path);
  // Counts a question about a small folder; true once it has been asked about kAsksToLearn
  // times.
  bool AskedOften(const std::string& path);
  void Drain();

  mutable std::mutex mutex_;
  const long long learn_from_;
  int inotify_ = -1;  // the queue of events, made at the first question
  pid_t owner_ = 0;   // the process that made it
  std::vector<Folder> folders_;
  std::vector<std::pair<std::string, int>> asks_;  // questions about small folders, by path
  long reads_ = 0;
};

}  // namespace ern::posix
