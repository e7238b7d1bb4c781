// The folder watch on Linux: inotify on the working folder, each of its folders (passports),
// "ОТЧЕТЫ" and "ОТЧЕТЫ\Старые", and the stop's signalfd, both in one poll. Writes themselves are
// not watched (a slow writer would wake the watcher at every block); the closing of a file that
// was written, names that come, go or move, and changes of attributes are.
#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/cp1251.h"
#include "files/texts.h"
#include "watch/folder_watch.h"
#include "watch/stop_request.h"

namespace ern::watch {

namespace {

enum class TKind { Root, Exchange, Reports, Archive };

constexpr std::uint32_t kNames = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kContent = IN_CLOSE_WRITE | IN_ATTRIB;
constexpr std::uint32_t kSelf = IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kMask = kNames | kContent | kSelf | IN_ONLYDIR | IN_EXCL_UNLINK;

// The Windows-1251 form of an on-disk name; nullopt for one that the system cannot name.
std::optional<std::string> SystemName(const char* utf8) {
  return cp1251::FromUtf8(utf8);
}

bool Named(const char* utf8, std::string_view cp1251_name) {
  const std::optional<std::string> name = SystemName(utf8);
  return name && cp1251::EqualNoCase(*name, cp1251_name);
}

// The entry's Windows-1251 name among the names told, where the system can name it.
void AddName(const char* utf8, TFolderChanges* changes) {
  if (const std::optional<std::string> system = SystemName(utf8))
    changes->Names.insert(*system);
}

// A passport that changed changes the exchanges.
void NotePassport(const char* utf8, TFolderChanges* changes) {
  if (Named(utf8, "pasport.dat"_w))
    changes->Exchanges = true;
}

// The folders within folder (UTF-8 paths), hidden ones (a leading ".") left out, as the system
// lists them.
std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr)
    return names;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.')
      continue;
    const std::string path = folder == "." ? std::string(e->d_name) : folder + "/" + e->d_name;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      names.push_back(e->d_name);
  }
  closedir(dir);
  return names;
}

class TInotifyWatch : public TFolderWatch {
 public:
  explicit TInotifyWatch(TStopRequest& stop) : stop_(stop) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
      Problem(errno);
      return;
    }
    Arm();
  }
  ~TInotifyWatch() override {
    if (fd_ >= 0)
      close(fd_);
  }
  TInotifyWatch(const TInotifyWatch&) = delete;
  TInotifyWatch& operator=(const TInotifyWatch&) = delete;

  TWake Wait(std::chrono::milliseconds timeout, TFolderChanges* changes) override {
    if (stop_.Requested())
      return TWake::Stop;
    std::array<pollfd, 2> polled{
        {{static_cast<int>(stop_.WaitHandle()), POLLIN, 0}, {fd_, POLLIN, 0}}};
    const nfds_t count = fd_ >= 0 ? 2 : 1;
    const long long ms = std::min<long long>(timeout.count(), 24LL * 3600 * 1000);
    const int ready = poll(polled.data(), count, static_cast<int>(ms));
    if (stop_.Requested())
      return TWake::Stop;
    if (ready <= 0 || fd_ < 0 || (polled[1].revents & POLLIN) == 0)
      return TWake::Deadline;  // a timeout, or a wait cut short (the caller looks at the time)
    ReadEvents(changes);
    return TWake::Changes;
  }

  bool StopRequested() override { return stop_.Requested(); }

  std::string TakeProblem() override { return problem_.Take(); }

 private:
  // Watches the folders as they are now; one that was watched and is no longer (renamed to a
  // hidden name, say) is let go. The kind of a watched folder follows its name.
  void Arm() {
    std::map<int, TKind> kinds;
    const auto add = [&](const std::string& path, TKind kind) {
      const int wd = inotify_add_watch(fd_, path.c_str(), kMask);
      if (wd < 0) {
        Problem(errno);
        return;
      }
      kinds[wd] = kind;
    };
    add(".", TKind::Root);
    for (const std::string& folder : SubFolders(".")) {
      if (!Named(folder.c_str(), "ОТЧЕТЫ"_w)) {
        add(folder, TKind::Exchange);
        continue;
      }
      add(folder, TKind::Reports);
      for (const std::string& inner : SubFolders(folder)) {
        if (Named(inner.c_str(), "Старые"_w))
          add(folder + "/" + inner, TKind::Archive);
      }
    }
    for (const auto& [wd, kind] : kinds_) {
      if (!kinds.contains(wd))
        inotify_rm_watch(fd_, wd);
    }
    kinds_ = std::move(kinds);
  }

  void ReadEvents(TFolderChanges* changes) {
    alignas(inotify_event) char buffer[64 * 1024];
    bool rearm = false;
    for (;;) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0)
        break;  // EAGAIN: all read
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        rearm = Take(*event, changes) || rearm;
      }
    }
    if (rearm) {
      Arm();
      // Names may have come into a folder before its watch did.
      changes->Lost = true;
    }
  }

  // Adds what one event tells; true where the folders to watch may have changed.
  bool Take(const inotify_event& event, TFolderChanges* changes) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      changes->Lost = true;
      return false;
    }
    const auto it = kinds_.find(event.wd);
    if (it == kinds_.end())
      return false;  // a watch let go already
    if ((event.mask & (IN_IGNORED | kSelf)) != 0) {
      changes->Lost = true;
      return true;
    }
    const char* name = event.len > 0 ? event.name : "";
    const bool folder_moved = (event.mask & IN_ISDIR) != 0 && (event.mask & kNames) != 0;
    switch (it->second) {
      case TKind::Root:
        changes->Exchanges = true;
        return folder_moved;
      case TKind::Exchange:
        NotePassport(name, changes);
        return false;
      case TKind::Reports:
        changes->Reports = true;
        AddName(name, changes);
        NotePassport(name, changes);
        return folder_moved;
      case TKind::Archive:
        changes->Archive = true;
        AddName(name, changes);
        return false;
    }
    return false;
  }

  // Said once for each cause; the system's text of the error is ASCII, which Windows-1251 holds.
  void Problem(int error) {
    const std::string why =
        error == ENOSPC || error == EMFILE
            ? std::string("inotify: fs.inotify.max_user_watches, fs.inotify.max_user_instances")
            : std::string("inotify: ") + std::strerror(error);
    problem_.Tell(why);
  }

  TStopRequest& stop_;
  TWatchProblem problem_;
  int fd_ = -1;
  std::map<int, TKind> kinds_;
};

}  // namespace

std::unique_ptr<TFolderWatch> SystemFolderWatch(TStopRequest& stop) {
  return std::make_unique<TInotifyWatch>(stop);
}

}  // namespace ern::watch
