#include "files/posix/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "files/cp1251.h"

namespace ern::posix {

namespace {

constexpr std::size_t kMaxFolders = 8;
constexpr std::size_t kMaxNames = std::size_t{1} << 18;

// File systems whose changes all pass through this machine's kernel, so that inotify reports
// every entry made, by any program. Network and user-space file systems are read every time.
bool IsLocal(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // f2fs
      return true;
    default:
      return false;
  }
}

// FNV-1a of the name folded to upper case, as the platform compares names. 32 bits: with a
// quarter of a million names a missing one still collides once in some 16,000 questions, and a
// collision only costs a read of the folder.
std::uint32_t NameHash(std::string_view cp1251_name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : cp1251_name) {
    hash ^= static_cast<unsigned char>(cp1251::ToUpper(c));
    hash *= 16777619u;
  }
  return hash == 0 ? 1 : hash;  // 0 marks a free place of the table
}

// A set of hashes, open addressing: 4 bytes a place, at most half of them taken (4 MiB for the
// most names a folder is kept with).
class HashSet {
 public:
  std::size_t Size() const { return count_; }

  bool Contains(std::uint32_t hash) const {
    if (places_.empty())
      return false;
    const std::size_t mask = places_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      if (places_[i] == hash)
        return true;
      if (places_[i] == 0)
        return false;
    }
  }

  void Insert(std::uint32_t hash) {
    if (2 * (count_ + 1) > places_.size())
      Grow();
    if (Place(&places_, hash))
      ++count_;
  }

 private:
  static bool Place(std::vector<std::uint32_t>* places, std::uint32_t hash) {
    const std::size_t mask = places->size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      if ((*places)[i] == hash)
        return false;
      if ((*places)[i] == 0) {
        (*places)[i] = hash;
        return true;
      }
    }
  }

  void Grow() {
    std::vector<std::uint32_t> bigger(places_.empty() ? 64 : 2 * places_.size(), 0);
    for (const std::uint32_t hash : places_) {
      if (hash != 0)
        Place(&bigger, hash);
    }
    places_.swap(bigger);
  }

  std::vector<std::uint32_t> places_;
  std::size_t count_ = 0;
};

}  // namespace

struct TFolderNames::Folder {
  std::string path;  // as the platform asks for it
  dev_t dev = 0;
  ino_t ino = 0;
  int watch = -1;
  HashSet names;
};

TFolderNames::TFolderNames(long long learn_from) : learn_from_(learn_from) {}

// The watches go with the queue.
TFolderNames::~TFolderNames() {
  if (inotify_ >= 0)
    close(inotify_);
}

bool TFolderNames::KnownMissing(const std::string& folder, std::string_view wanted,
                                const struct stat* folder_stat) {
  const std::lock_guard<std::mutex> guard(mutex_);
  if (!Ready())
    return false;
  const std::string path = folder.empty() ? std::string(".") : folder;
  // What changed since the last question comes first, then the folder behind the path now.
  Drain();
  // A folder replaced after the caller's stat shows by the events just taken (its watch reports
  // it moved or gone), as one replaced after a stat here would show at the next question.
  struct stat st {};
  if (folder_stat != nullptr)
    st = *folder_stat;
  else if (stat(path.c_str(), &st) != 0)
    return false;
  if (!S_ISDIR(st.st_mode))
    return false;
  Folder* known = Find(path);
  if (known != nullptr && (known->dev != st.st_dev || known->ino != st.st_ino)) {
    Forget(known, true);
    known = nullptr;
  }
  if (known == nullptr && static_cast<long long>(st.st_size) < learn_from_ && !AskedOften(path))
    return false;
  if (known == nullptr) {
    if (!Learn(path))
      return false;
    // Entries made while the folder was read.
    Drain();
    known = Find(path);
    if (known == nullptr || known->dev != st.st_dev || known->ino != st.st_ino)
      return false;
  }
  return !known->names.Contains(NameHash(wanted));
}

long TFolderNames::Reads() const {
  const std::lock_guard<std::mutex> guard(mutex_);
  return reads_;
}

bool TFolderNames::Ready() {
  // A queue made by the parent before a fork: the child's own copy of its descriptor goes, and
  // the parent's watches stay untouched.
  if (inotify_ >= 0 && owner_ != getpid()) {
    close(inotify_);
    inotify_ = -1;
    folders_.clear();
    asks_.clear();
  }
  if (inotify_ < 0) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0)
      return false;  // perhaps no descriptor was free: tried again next time
    owner_ = getpid();
  }
  return true;
}

bool TFolderNames::AskedOften(const std::string& path) {
  for (auto& [asked, count] : asks_) {
    if (asked == path)
      return ++count >= kAsksToLearn;
  }
  if (asks_.size() == kMaxFolders)
    asks_.erase(asks_.begin());
  asks_.emplace_back(path, 1);
  return 1 >= kAsksToLearn;
}

TFolderNames::Folder* TFolderNames::Find(const std::string& path) {
  for (Folder& f : folders_) {
    if (f.path == path)
      return &f;
  }
  return nullptr;
}

TFolderNames::Folder* TFolderNames::ByWatch(int watch) {
  for (Folder& f : folders_) {
    if (f.watch == watch)
      return &f;
  }
  return nullptr;
}

// remove_watch: false where the kernel has dropped the watch already, or another entry still uses
// it.
void TFolderNames::Forget(Folder* f, bool remove_watch) {
  const int watch = f->watch;
  folders_.erase(folders_.begin() + (f - folders_.data()));
  if (remove_watch && ByWatch(watch) == nullptr)
    inotify_rm_watch(inotify_, watch);
}

void TFolderNames::ForgetAll() {
  while (!folders_.empty())
    Forget(&folders_.back(), true);
}

// Reads the folder's names. The watch goes on the very folder that is read: both through one open
// descriptor, so that a rename of the path in between cannot part them.
bool TFolderNames::Learn(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct statfs fs {};
  struct stat st {};
  if (fstatfs(fd, &fs) != 0 || !IsLocal(fs) || fstat(fd, &st) != 0) {
    close(fd);
    return false;
  }
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  const int watch = inotify_add_watch(
      inotify_, self, IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  if (watch < 0) {
    close(fd);
    return false;
  }
  // One folder under two paths has one watch: the older entry goes, the watch stays.
  if (Folder* same = ByWatch(watch))
    Forget(same, false);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    if (ByWatch(watch) == nullptr)
      inotify_rm_watch(inotify_, watch);
    return false;
  }
  ++reads_;
  Folder f;
  f.path = path;
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.watch = watch;
  bool whole = true;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir);
    if (e == nullptr) {
      whole = errno == 0;
      break;
    }
    const std::string_view disk_name(e->d_name);
    if (disk_name == "." || disk_name == "..")
      continue;
    if (const auto name = cp1251::FromUtf8(disk_name))
      f.names.Insert(NameHash(*name));
    if (f.names.Size() > kMaxNames) {
      whole = false;
      break;
    }
  }
  closedir(dir);
  if (!whole) {
    inotify_rm_watch(inotify_, watch);
    return false;
  }
  if (folders_.size() == kMaxFolders)
    Forget(&folders_.front(), true);
  folders_.push_back(std::move(f));
  return true;
}

// Takes every event that has come: new names join their folder; a folder moved, removed or no
// longer watched is forgotten; a lost event forgets everything.
void TFolderNames::Drain() {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = read(inotify_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      if (got < 0 && errno != EAGAIN)
        ForgetAll();
      return;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        ForgetAll();
        continue;
      }
      Folder* f = ByWatch(event->wd);
      if (f == nullptr)
        continue;
      if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
        Forget(f, (event->mask & IN_IGNORED) == 0);
        continue;
      }
      if ((event->mask & (IN_CREATE | IN_MOVED_TO)) != 0 && event->len > 0) {
        if (const auto name = cp1251::FromUtf8(std::string_view(event->name)))
          f->names.Insert(NameHash(*name));
        if (f->names.Size() > kMaxNames)
          Forget(f, true);
      }
    }
  }
}

}  // namespace ern::posix
