// The platform on Linux: Windows semantics over POSIX calls.
//
// Names: the system's paths are Windows-1251 with "\" separators; on disk the names are UTF-8.
// A path is resolved one component at a time, exact spelling first, then a search of the folder
// for a name equal without regard to case; a path whose exact spelling exists costs one stat(),
// a missing one a read of its folder unless its names are known (folder_names_posix.h).
//
// Sharing: every disk-file open but Inspect takes an open file description lock on the whole
// file (read lock for Read, write lock otherwise). Such locks conflict between descriptors of
// this process as well as between processes, so two LineFiles of one run exclude each other just
// as a LineFile and another program do. Programs that take no locks are not held off.
#include "files/platform_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "files/cp1251.h"
#include "files/folder_names_posix.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace ern {

namespace posix {

namespace {

thread_local int last_os_error = 0;

}  // namespace

WinError WinErrorOf(int err) {
  switch (err) {
    case 0:
      return winerr::kSuccess;
    case ENOENT:
      return winerr::kFileNotFound;
    case ENOTDIR:
      return winerr::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return winerr::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return winerr::kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return winerr::kDiskFull;
    case EEXIST:
      return winerr::kAlreadyExists;
    case EROFS:
      return winerr::kWriteProtect;
    case EAGAIN:  // a lock held by another; EWOULDBLOCK is the same number
    case ETXTBSY:
      return winerr::kSharingViolation;
    case ENAMETOOLONG:
      return 206;  // ERROR_FILENAME_EXCED_RANGE
    case EINVAL:
      return winerr::kInvalidParameter;
    case ENOTEMPTY:
      return 145;  // ERROR_DIR_NOT_EMPTY
    case EXDEV:
      return 17;  // ERROR_NOT_SAME_DEVICE
    case EBUSY:
      return 170;  // ERROR_BUSY
    case EIO:
      return 1117;  // ERROR_IO_DEVICE
    case EPIPE:
      return 109;  // ERROR_BROKEN_PIPE
    case EBADF:
      return winerr::kInvalidHandle;
    case ENOMEM:
      return 8;  // ERROR_NOT_ENOUGH_MEMORY
    default:
      return winerr::kGenFailure;
  }
}

int LastOsError() {
  return last_os_error;
}

namespace {
bool link_for_moves = false;
}  // namespace

void UseLinkForMoves(bool on) {
  link_for_moves = on;
}

namespace {

// Records errno beside the mapped code, for messages.
WinError Failed(int err) {
  last_os_error = err;
  return WinErrorOf(err);
}

WinError FailedWith(WinError code) {
  last_os_error = 0;
  return code;
}

bool Glob(std::string_view p, std::string_view n) {
  std::size_t pi = 0, ni = 0;
  std::size_t star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (pi < p.size() &&
               (p[pi] == '?' || cp1251::ToUpper(p[pi]) == cp1251::ToUpper(n[ni]))) {
      ++pi;
      ++ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*')
    ++pi;
  return pi == p.size();
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (Glob(pattern, name))
    return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  }
  if (!pattern.empty() && pattern.back() == '.' && pattern.find_first_not_of('.') != pattern.npos) {
    return name.find('.') == name.npos && Glob(pattern.substr(0, pattern.size() - 1), name);
  }
  return false;
}

}  // namespace posix

namespace {

using posix::Failed;
using posix::FailedWith;

constexpr std::size_t kMaxPath = 259;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Bytes that no Windows name may hold (besides the separators).
bool IsForbiddenInName(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b < 32)
    return true;
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

// A path mapped onto the disk.
struct Resolved {
  std::string native;     // UTF-8 path for the system calls
  std::string folder;     // UTF-8 path of the folder that holds the last component
  std::string given;      // UTF-8 of the last component as the caller spelled it
  std::string name;       // Windows-1251 last component, as stored where it exists
  bool exists = false;    // native names an existing entry (st is valid)
  bool trailing = false;  // the path ended in a separator
  struct stat st {};
};

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty())
    return name;
  if (folder == "/")
    return folder + name;
  return folder + "/" + name;
}

// Searches a folder for an entry whose name equals wanted without regard to case: *found gets
// its on-disk name, or stays empty. Entries that Windows-1251 cannot write take no part. A
// folder that cannot be read gives its code: taking it for a folder without the name would let
// a second file appear beside one that differs only in case, or take a file for missing.
WinError FindVariant(const std::string& folder, std::string_view wanted,
                     std::optional<std::string>* found) {
  found->reset();
  if (posix::KnownMissing(folder, wanted))
    return winerr::kSuccess;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr)
    return Failed(errno);
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir);
    if (e == nullptr) {
      const int err = errno;
      closedir(dir);
      return err == 0 ? winerr::kSuccess : Failed(err);
    }
    const std::string_view disk_name(e->d_name);
    if (disk_name == "." || disk_name == "..")
      continue;
    const auto w = cp1251::FromUtf8(disk_name);
    if (w && cp1251::EqualNoCase(*w, wanted)) {
      *found = std::string(disk_name);
      closedir(dir);
      return winerr::kSuccess;
    }
  }
}

// A Windows-1251 path taken apart: its components, each also in UTF-8 for the system calls.
struct PathParts {
  std::vector<std::string_view> parts;  // Windows-1251 components
  std::vector<std::string> utf8;
  bool absolute = false;
  bool trailing = false;  // the path ended in a separator
};

// Checks a path (its length, its names) and takes it apart. An empty path names the working
// directory where allow_empty is set, and is 3 otherwise.
WinError SplitPath(const std::string& path, bool allow_empty, PathParts* out) {
  if (path.size() > kMaxPath)
    return FailedWith(winerr::kPathNotFound);
  if (path.empty() && !allow_empty)
    return FailedWith(winerr::kPathNotFound);
  const std::string_view whole(path);
  out->absolute = !path.empty() && IsSeparator(path[0]);
  out->trailing = !path.empty() && IsSeparator(path.back());
  std::size_t start = 0;
  for (std::size_t i = 0; i <= whole.size(); ++i) {
    if (i == whole.size() || IsSeparator(whole[i])) {
      if (i > start)
        out->parts.push_back(whole.substr(start, i - start));
      start = i + 1;
    }
  }
  out->utf8.reserve(out->parts.size());
  for (const auto part : out->parts) {
    for (const char c : part) {
      if (IsForbiddenInName(c))
        return FailedWith(winerr::kInvalidName);
    }
    auto u = cp1251::ToUtf8(part);
    if (!u)
      return FailedWith(winerr::kInvalidName);
    out->utf8.push_back(std::move(*u));
  }
  return winerr::kSuccess;
}

// The path for the system calls in the exact spelling given (which may not exist).
WinError ExactNative(const std::string& path, std::string* native, bool* trailing) {
  PathParts p;
  if (const WinError e = SplitPath(path, false, &p))
    return e;
  *trailing = p.trailing;
  native->assign(p.absolute ? "/" : "");
  for (const std::string& part : p.utf8)
    *native = Join(*native, part);
  if (native->empty())
    native->assign(".");
  return winerr::kSuccess;
}

// Maps a Windows-1251 path onto the disk. A missing last component is no failure (exists stays
// false, native carries the spelling given); a missing folder on the way is 3. An empty path
// names the working directory where allow_empty is set, and is 3 otherwise.
WinError Resolve(const std::string& path, Resolved* r, bool allow_empty = false) {
  PathParts split;
  if (const WinError e = SplitPath(path, allow_empty, &split))
    return e;
  const bool absolute = split.absolute;
  r->trailing = split.trailing;
  const std::vector<std::string_view>& parts = split.parts;
  const std::vector<std::string>& utf8 = split.utf8;

  if (parts.empty()) {
    r->native.assign(1, absolute ? '/' : '.');
    r->folder = r->native;
    r->given.clear();
    r->name.clear();
    if (stat(r->native.c_str(), &r->st) != 0)
      return Failed(errno);
    r->exists = true;
    return winerr::kSuccess;
  }

  const std::string root = absolute ? "/" : "";
  // The exact spelling first: one stat() where it exists.
  std::string exact = root;
  for (std::size_t i = 0; i + 1 < utf8.size(); ++i)
    exact = Join(exact, utf8[i]);
  r->folder = exact;
  r->given = utf8.back();
  exact = Join(exact, utf8.back());
  if (stat(exact.c_str(), &r->st) == 0) {
    r->native = std::move(exact);
    r->name = std::string(parts.back());
    r->exists = true;
    if (r->trailing && !S_ISDIR(r->st.st_mode))
      return FailedWith(winerr::kPathNotFound);
    return winerr::kSuccess;
  }
  if (errno != ENOENT && errno != ENOTDIR)
    return Failed(errno);

  // The folder as spelled exists (a new output file in "ОТЧЕТЫ\Новые"): only the last name can
  // differ in case.
  std::size_t first = 0;
  std::string prefix = root;
  if (utf8.size() > 1 && utf8.back() != "." && utf8.back() != "..") {
    struct stat folder {};
    if (stat(r->folder.empty() ? "." : r->folder.c_str(), &folder) == 0 &&
        S_ISDIR(folder.st_mode)) {
      first = utf8.size() - 1;
      prefix = r->folder;
    }
  }
  // Component by component, each in the spelling found on disk.
  for (std::size_t i = first; i < utf8.size(); ++i) {
    const bool last = i + 1 == utf8.size();
    std::string candidate = Join(prefix, utf8[i]);
    std::string name(parts[i]);
    struct stat st {};
    // The exact spelling of the last name was looked for already.
    const bool known_missing = first > 0 && i == first;
    bool found = !known_missing && stat(candidate.c_str(), &st) == 0;
    if (known_missing)
      errno = ENOENT;
    if (!found) {
      if (errno == ENOTDIR)
        return FailedWith(winerr::kPathNotFound);
      if (errno != ENOENT)
        return Failed(errno);
      if (utf8[i] != "." && utf8[i] != "..") {
        std::optional<std::string> variant;
        if (const WinError e = FindVariant(prefix, parts[i], &variant))
          return e;
        if (variant) {
          candidate = Join(prefix, *variant);
          name = *cp1251::FromUtf8(*variant);
          found = stat(candidate.c_str(), &st) == 0;
          if (!found && errno != ENOENT)
            return Failed(errno);
        }
      }
    }
    if (!found) {
      if (!last)
        return FailedWith(winerr::kPathNotFound);
      r->folder = prefix;
      r->native = std::move(candidate);
      r->name = std::string(parts[i]);
      r->exists = false;
      return winerr::kSuccess;
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode))
        return FailedWith(winerr::kPathNotFound);
      prefix = std::move(candidate);
      continue;
    }
    r->folder = prefix;
    r->native = std::move(candidate);
    r->name = std::move(name);
    r->st = st;
    r->exists = true;
    if (r->trailing && !S_ISDIR(st.st_mode))
      return FailedWith(winerr::kPathNotFound);
  }
  return winerr::kSuccess;
}

bool IsHiddenName(std::string_view name) {
  return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

std::uint32_t AttributesOf(const struct stat& st, std::string_view name) {
  std::uint32_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= attr::kFolder;
  } else if (S_ISREG(st.st_mode)) {
    a |= attr::kArchive;
  }
  if ((st.st_mode & S_IWUSR) == 0)
    a |= attr::kReadOnly;
  if (IsHiddenName(name))
    a |= attr::kHidden;
  return a;
}

int Lock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file, however it grows
  fl.l_pid = 0;
  return fcntl(fd, F_OFD_SETLK, &fl);
}

bool LockConflict(int err) {
  return err == EAGAIN || err == EACCES;
}

// File systems without these locks: the open goes ahead unshared rather than failing.
bool LockUnsupported(int err) {
  return err == EINVAL || err == ENOLCK || err == ENOSYS;
}

// Whether anyone holds the disk file at native (any lock of an open file description other than
// the one opened here). While the returned descriptor stays open it holds a read lock, so no
// writer can take the file meanwhile. Gives -1 where the file cannot be opened to look (then
// nobody of this system holds it through this process's rights either).
WinError ProbeHolders(const std::string& native, int* probe) {
  *probe = -1;
  const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return errno == EACCES ? winerr::kSuccess : Failed(errno);
  if (Lock(fd, F_RDLCK) != 0) {
    const int err = errno;
    if (LockConflict(err)) {
      close(fd);
      return FailedWith(winerr::kSharingViolation);
    }
    if (!LockUnsupported(err)) {
      close(fd);
      return Failed(err);
    }
  }
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) {
    close(fd);
    return FailedWith(winerr::kSharingViolation);
  }
  *probe = fd;
  return winerr::kSuccess;
}

struct Listing {
  std::vector<FolderEntry> entries;
  std::size_t next = 1;
};

class PosixPlatform final : public Platform {
 public:
  // The exact spelling first: one open where it exists, and the search without regard to case
  // only where it does not.
  WinError Open(const std::string& path, FileAccess access, FileCreation creation,
                Handle* out) override {
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // no wait for the other end of a pipe
    switch (access) {
      case FileAccess::Read:
      case FileAccess::Inspect:
        flags |= O_RDONLY;
        break;
      case FileAccess::Write:
        flags |= O_WRONLY;
        break;
      case FileAccess::ReadWrite:
        flags |= O_RDWR;
        break;
    }
    std::string exact;
    bool trailing = false;
    if (const WinError e = ExactNative(path, &exact, &trailing))
      return e;
    if (trailing)
      return FailedWith(winerr::kPathNotFound);
    int fd = open(exact.c_str(), flags);
    bool created = false;
    std::string native = std::move(exact);
    if (fd < 0) {
      if (errno == EISDIR)
        return FailedWith(winerr::kAccessDenied);
      if (errno != ENOENT && errno != ENOTDIR)
        return Failed(errno);
      Resolved r;
      if (const WinError e = Resolve(path, &r))
        return e;
      if (r.exists && S_ISDIR(r.st.st_mode))
        return FailedWith(winerr::kAccessDenied);
      if (!r.exists && creation == FileCreation::OpenExisting)
        return FailedWith(winerr::kFileNotFound);
      native = r.native;
      if (creation == FileCreation::OpenAlways && !r.exists) {
        fd = open(native.c_str(), flags | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST)
          fd = open(native.c_str(), flags);
      } else {
        fd = open(native.c_str(), flags);
      }
      if (fd < 0)
        return Failed(errno);
    }

    const auto give_up = [&](WinError code) {
      close(fd);
      if (created)
        unlink(native.c_str());
      return code;
    };
    struct stat st {};
    if (fstat(fd, &st) != 0)
      return give_up(Failed(errno));
    if (S_ISDIR(st.st_mode))
      return give_up(FailedWith(winerr::kAccessDenied));
    const bool regular = S_ISREG(st.st_mode);
    // O_NONBLOCK only ever mattered for pipes and devices; a disk file ignores it.
    if (!regular && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
      return give_up(Failed(errno));
    if (regular && access != FileAccess::Inspect) {
      if (Lock(fd, access == FileAccess::Read ? F_RDLCK : F_WRLCK) != 0) {
        const int err = errno;
        if (LockConflict(err))
          return give_up(FailedWith(winerr::kSharingViolation));
        if (!LockUnsupported(err))
          return give_up(Failed(err));
      }
    }
    Descriptor d;
    d.kind = KindOf(st);
    d.positioned = regular;
    // A handle that may write holds the file against every other writer: only its own writes
    // change the size from here on. One that only looks (Inspect) asks for the size at once.
    d.size_known = regular && access != FileAccess::Read;
    d.size = static_cast<std::uint64_t>(st.st_size);
    Keep(fd, d);
    *out = fd;
    return winerr::kSuccess;
  }

  WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) override {
    *got = 0;
    const int fd = static_cast<int>(h);
    Descriptor d;
    const bool kept = Find(fd, &d);
    for (;;) {
      const ssize_t n = kept && d.positioned ? pread(fd, buf, size, static_cast<off_t>(d.position))
                                             : read(fd, buf, size);
      if (n >= 0) {
        *got = static_cast<std::uint32_t>(n);
        if (kept && d.positioned)
          MoveTo(fd, d.position + static_cast<std::uint64_t>(n), false);
        return winerr::kSuccess;
      }
      if (errno != EINTR)
        return Failed(errno);
    }
  }

  WinError Write(Handle h, const char* buf, std::uint32_t size) override {
    const int fd = static_cast<int>(h);
    Descriptor d;
    const bool kept = Find(fd, &d);
    if (kept && d.kind == FileKind::Pipe)
      return WriteToPipe(fd, buf, size);
    if (!kept || !d.positioned)
      return WriteAll(fd, buf, size);
    std::uint32_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd, buf + done, size - done, static_cast<off_t>(d.position + done));
      if (n > 0) {
        done += static_cast<std::uint32_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR)
        continue;
      const int err = n == 0 ? ENOSPC : errno;
      // A write that failed half-way leaves no part of its block at the end of the file.
      if (done > 0 && d.position + done > d.size)
        ftruncate(fd, static_cast<off_t>(std::max(d.position, d.size)));
      return Failed(err);
    }
    MoveTo(fd, d.position + size, true);
    return winerr::kSuccess;
  }

  WinError Size(Handle h, std::uint64_t* size) override {
    const int fd = static_cast<int>(h);
    Descriptor d;
    if (Find(fd, &d) && d.size_known) {
      *size = d.size;
      return winerr::kSuccess;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0)
      return Failed(errno);
    *size = static_cast<std::uint64_t>(st.st_size);
    return winerr::kSuccess;
  }

  WinError Seek(Handle h, std::uint64_t position) override {
    if (position > static_cast<std::uint64_t>(INT64_MAX)) {
      return FailedWith(winerr::kInvalidParameter);
    }
    const int fd = static_cast<int>(h);
    Descriptor d;
    if (Find(fd, &d) && d.positioned) {
      SetPosition(fd, position);
      return winerr::kSuccess;
    }
    if (lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0) {
      return Failed(errno);
    }
    return winerr::kSuccess;
  }

  WinError Truncate(Handle h) override {
    const int fd = static_cast<int>(h);
    Descriptor d;
    if (Find(fd, &d) && d.positioned) {
      // A file of that length already (a file just made): nothing to cut.
      if (d.size_known && d.size == d.position)
        return winerr::kSuccess;
      if (ftruncate(fd, static_cast<off_t>(d.position)) != 0)
        return Failed(errno);
      SetSize(fd, d.position);
      return winerr::kSuccess;
    }
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0)
      return Failed(errno);
    if (ftruncate(fd, at) != 0)
      return Failed(errno);
    return winerr::kSuccess;
  }

  WinError Kind(Handle h, FileKind* kind) override {
    const int fd = static_cast<int>(h);
    Descriptor d;
    if (Find(fd, &d)) {
      *kind = d.kind;
      return winerr::kSuccess;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0)
      return Failed(errno);
    *kind = KindOf(st);
    return winerr::kSuccess;
  }

  WinError Flush(Handle h) override {
    if (fsync(static_cast<int>(h)) != 0) {
      // Devices and pipes have nothing to make durable.
      if (errno == EINVAL || errno == EROFS)
        return winerr::kSuccess;
      return Failed(errno);
    }
    return winerr::kSuccess;
  }

  WinError Close(Handle h) override {
    const int fd = static_cast<int>(h);
    Forget(fd);
    // The descriptor is gone after close() whatever it reports, EINTR included.
    if (close(fd) != 0 && errno != EINTR)
      return Failed(errno);
    return winerr::kSuccess;
  }

  WinError Move(const std::string& from, const std::string& to) override {
    Resolved source;
    if (const WinError e = Resolve(from, &source))
      return e;
    if (!source.exists)
      return FailedWith(winerr::kFileNotFound);
    Resolved target;
    if (const WinError e = Resolve(to, &target))
      return e;
    std::string target_native = target.native;
    if (target.exists) {
      // Only a change of case of the source's own name may land on an existing entry.
      const bool same_entry = target.st.st_dev == source.st.st_dev &&
                              target.st.st_ino == source.st.st_ino &&
                              target.folder == source.folder && target.given != target.name;
      if (!same_entry)
        return FailedWith(winerr::kAlreadyExists);
      target_native = Join(target.folder, target.given);
    }
    if (target.trailing)
      return FailedWith(winerr::kPathNotFound);

    int probe = -1;
    if (S_ISREG(source.st.st_mode)) {
      if (const WinError e = ProbeHolders(source.native, &probe))
        return e;
    }
    const WinError result = Rename(source, target_native);
    if (probe >= 0)
      close(probe);
    return result;
  }

  WinError Remove(const std::string& path) override {
    Resolved r;
    if (const WinError e = Resolve(path, &r))
      return e;
    if (!r.exists)
      return FailedWith(winerr::kFileNotFound);
    if (S_ISDIR(r.st.st_mode))
      return FailedWith(winerr::kAccessDenied);
    int probe = -1;
    if (S_ISREG(r.st.st_mode)) {
      if (const WinError e = ProbeHolders(r.native, &probe))
        return e;
    }
    const WinError result = unlink(r.native.c_str()) == 0 ? winerr::kSuccess : Failed(errno);
    if (probe >= 0)
      close(probe);
    return result;
  }

  WinError Attributes(const std::string& path, std::uint32_t* attributes) override {
    Resolved r;
    if (const WinError e = Resolve(path, &r))
      return e;
    if (!r.exists)
      return FailedWith(winerr::kFileNotFound);
    *attributes = AttributesOf(r.st, r.name);
    return winerr::kSuccess;
  }

  WinError Identify(const std::string& path, FileIdentity* identity, std::uint64_t* size) override {
    Resolved r;
    if (const WinError e = Resolve(path, &r))
      return e;
    if (!r.exists)
      return FailedWith(winerr::kFileNotFound);
    if (S_ISDIR(r.st.st_mode))
      return FailedWith(winerr::kAccessDenied);
    identity->Volume = static_cast<std::uint64_t>(r.st.st_dev);
    identity->Index = static_cast<std::uint64_t>(r.st.st_ino);
    *size = static_cast<std::uint64_t>(r.st.st_size);
    return winerr::kSuccess;
  }

  WinError MakeFolder(const std::string& path) override {
    Resolved r;
    if (const WinError e = Resolve(path, &r))
      return e;
    if (r.exists)
      return FailedWith(winerr::kAlreadyExists);
    if (mkdir(r.native.c_str(), 0777) != 0)
      return Failed(errno);
    return winerr::kSuccess;
  }

  WinError FlushFolder(const std::string& path) override {
    Resolved r;
    if (const WinError e = Resolve(path, &r, true))
      return e;
    if (!r.exists || !S_ISDIR(r.st.st_mode))
      return FailedWith(winerr::kPathNotFound);
    const int fd = open(r.native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      return Failed(errno);
    WinError result = winerr::kSuccess;
    if (fsync(fd) != 0 && errno != EINVAL)
      result = Failed(errno);
    close(fd);
    return result;
  }

  // One syncfs for each file system that holds the files: what was written there and every
  // folder's entries reach the disk together. The closed files are found through their folders,
  // so a report's thousands of outputs in one folder cost one open of that folder.
  WinError FlushFiles(const std::vector<Handle>& held,
                      const std::vector<std::string>& closed) override {
    std::vector<dev_t> synced;
    const auto sync_file_system = [&](int fd) -> WinError {
      struct stat st {};
      if (fstat(fd, &st) != 0)
        return Failed(errno);
      for (const dev_t dev : synced) {
        if (dev == st.st_dev)
          return winerr::kSuccess;
      }
      if (syncfs(fd) != 0)
        return Failed(errno);
      synced.push_back(st.st_dev);
      return winerr::kSuccess;
    };
    for (const Handle h : held) {
      if (const WinError e = sync_file_system(static_cast<int>(h)))
        return e;
    }
    std::string last_folder;
    bool first = true;
    for (const std::string& path : closed) {
      const std::size_t cut = path.find_last_of("\\/");
      const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
      if (!first && folder == last_folder)
        continue;
      first = false;
      last_folder = folder;
      Resolved r;
      if (const WinError e = Resolve(folder, &r, true))
        return e;
      if (!r.exists)
        continue;  // no folder, so none of its files to make durable
      const int fd = open(r.native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0)
        return Failed(errno);
      const WinError e = sync_file_system(fd);
      close(fd);
      if (e != winerr::kSuccess)
        return e;
    }
    return winerr::kSuccess;
  }

  WinError FindFirst(const std::string& pattern, FindHandle* h, FolderEntry* first) override {
    if (pattern.size() > kMaxPath)
      return FailedWith(winerr::kPathNotFound);
    std::size_t cut = pattern.size();
    while (cut > 0 && !IsSeparator(pattern[cut - 1]))
      --cut;
    const std::string folder = pattern.substr(0, cut);
    const std::string_view wanted = std::string_view(pattern).substr(cut);
    for (const char c : wanted) {
      if (c != '*' && c != '?' && IsForbiddenInName(c))
        return FailedWith(winerr::kInvalidName);
    }

    Resolved r;
    if (const WinError e = Resolve(folder, &r, true))
      return e;
    if (!r.exists || !S_ISDIR(r.st.st_mode))
      return FailedWith(winerr::kPathNotFound);
    if (wanted.empty())
      return FailedWith(winerr::kFileNotFound);

    DIR* dir = opendir(r.native.c_str());
    if (dir == nullptr)
      return Failed(errno);
    auto listing = std::make_unique<Listing>();
    // readdir gives null at the end and on a failure alike; only errno tells them apart.
    for (;;) {
      errno = 0;
      const dirent* e = readdir(dir);
      if (e == nullptr) {
        const int err = errno;
        if (err == 0)
          break;
        closedir(dir);
        return Failed(err);
      }
      const auto name = cp1251::FromUtf8(e->d_name);
      if (!name || !posix::MatchesPattern(wanted, *name))
        continue;
      struct stat st {};
      if (fstatat(dirfd(dir), e->d_name, &st, 0) != 0 &&
          fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        continue;  // gone since it was read
      }
      listing->entries.push_back(FolderEntry{*name, AttributesOf(st, *name)});
    }
    closedir(dir);
    if (listing->entries.empty())
      return FailedWith(winerr::kFileNotFound);
    *first = listing->entries.front();
    *h = reinterpret_cast<FindHandle>(listing.release());
    return winerr::kSuccess;
  }

  WinError FindNext(FindHandle h, FolderEntry* next) override {
    auto* listing = reinterpret_cast<Listing*>(h);
    if (listing == nullptr)
      return FailedWith(winerr::kInvalidHandle);
    if (listing->next >= listing->entries.size())
      return FailedWith(winerr::kNoMoreFiles);
    *next = listing->entries[listing->next++];
    return winerr::kSuccess;
  }

  void FindEnd(FindHandle h) override { delete reinterpret_cast<Listing*>(h); }

  // A name that begins with "." is hidden already; there is no attribute to set.
  WinError Hide(const std::string& path) override {
    Resolved r;
    if (const WinError e = Resolve(path, &r))
      return e;
    return r.exists ? winerr::kSuccess : FailedWith(winerr::kFileNotFound);
  }

  // A write lock of the open file description on the whole file: the kernel lets it go when the
  // process ends, however it ends. The holder removes the file while it still holds the lock, so
  // a taker that opened the old file meanwhile finds, once it has the lock, that the path names
  // another file (or none) and starts again.
  WinError TakeLock(const std::string& path, Handle* out) override {
    for (int attempt = 0; attempt < 100; ++attempt) {
      Resolved r;
      if (const WinError e = Resolve(path, &r))
        return e;
      if (r.trailing)
        return FailedWith(winerr::kPathNotFound);
      if (r.exists && !S_ISREG(r.st.st_mode))
        return FailedWith(winerr::kAccessDenied);
      const int fd = open(r.native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd < 0)
        return Failed(errno);
      if (Lock(fd, F_WRLCK) != 0) {
        const int err = errno;
        // File systems without these locks: the run goes ahead unguarded, as the opens do.
        if (!LockUnsupported(err)) {
          close(fd);
          return LockConflict(err) ? FailedWith(winerr::kSharingViolation) : Failed(err);
        }
      }
      struct stat held {
      }, named{};
      if (fstat(fd, &held) == 0 && stat(r.native.c_str(), &named) == 0 &&
          held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        *out = fd;
        return winerr::kSuccess;
      }
      close(fd);
    }
    return FailedWith(winerr::kSharingViolation);
  }

  WinError ReleaseLock(const std::string& path, Handle h) override {
    const int fd = static_cast<int>(h);
    WinError result = winerr::kSuccess;
    Resolved r;
    struct stat held {};
    if (Resolve(path, &r) == winerr::kSuccess && r.exists && fstat(fd, &held) == 0 &&
        held.st_dev == r.st.st_dev && held.st_ino == r.st.st_ino && unlink(r.native.c_str()) != 0) {
      result = Failed(errno);
    }
    if (close(fd) != 0 && errno != EINTR && result == winerr::kSuccess)
      result = Failed(errno);
    return result;
  }

 private:
  static WinError Rename(const Resolved& source, const std::string& target) {
    if (!posix::link_for_moves) {
      if (syscall(SYS_renameat2, AT_FDCWD, source.native.c_str(), AT_FDCWD, target.c_str(),
                  RENAME_NOREPLACE) == 0) {
        return winerr::kSuccess;
      }
      if (errno != EINVAL && errno != ENOSYS)
        return Failed(errno);
    }
    // A file system without the no-replace rename: a new link never replaces either.
    if (S_ISDIR(source.st.st_mode))
      return FailedWith(winerr::kAccessDenied);
    if (link(source.native.c_str(), target.c_str()) != 0)
      return Failed(errno);
    if (unlink(source.native.c_str()) != 0) {
      const int err = errno;
      unlink(target.c_str());
      return Failed(err);
    }
    return winerr::kSuccess;
  }

  static WinError WriteAll(int fd, const char* buf, std::uint32_t size) {
    std::uint32_t done = 0;
    while (done < size) {
      const ssize_t n = write(fd, buf + done, size - done);
      if (n > 0) {
        done += static_cast<std::uint32_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR)
        continue;
      const int err = n == 0 ? ENOSPC : errno;
      if (done > 0)
        TakeBack(fd, done);
      return Failed(err);
    }
    return winerr::kSuccess;
  }

  // A write that failed half-way leaves no part of its block at the end of a disk file.
  static void TakeBack(int fd, std::uint32_t written) {
    struct stat st {};
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != at)
      return;
    const off_t start = at - static_cast<off_t>(written);
    if (ftruncate(fd, start) == 0)
      lseek(fd, start, SEEK_SET);
  }

  // A pipe whose reader has gone must give a code, not end the process by SIGPIPE: the signal
  // is blocked for the write and a pending one taken away before it is unblocked.
  static WinError WriteToPipe(int fd, const char* buf, std::uint32_t size) {
    sigset_t pipe_only, previous;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t pending_before;
    sigpending(&pending_before);
    const bool was_pending = sigismember(&pending_before, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
    const WinError result = WriteAll(fd, buf, size);
    if (result == 109 && !was_pending) {
      const timespec none{0, 0};
      while (sigtimedwait(&pipe_only, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
  }

  // What the platform keeps of each descriptor it opened: its kind and, for a disk file, its
  // position (reads and writes go through pread and pwrite, so a seek costs no system call) and,
  // where the handle may write, its size.
  struct Descriptor {
    bool kept = false;
    FileKind kind = FileKind::Unknown;
    bool positioned = false;
    bool size_known = false;
    std::uint64_t position = 0;
    std::uint64_t size = 0;
  };

  static FileKind KindOf(const struct stat& st) {
    if (S_ISREG(st.st_mode))
      return FileKind::Disk;
    if (S_ISCHR(st.st_mode))
      return FileKind::CharDevice;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
      return FileKind::Pipe;
    return FileKind::Unknown;
  }

  // The descriptors are kept in chunks that never move once made, so that a read or a write
  // finds its descriptor without a lock: a descriptor is used by one thread at a time, and only
  // the making of a chunk is guarded. Descriptors beyond the chunks are not kept; their calls
  // ask the system each time.
  static constexpr std::size_t kChunk = 1024;
  static constexpr std::size_t kChunks = 64;

  Descriptor* Slot(int fd, bool make) {
    if (fd < 0 || static_cast<std::size_t>(fd) >= kChunk * kChunks)
      return nullptr;
    const auto i = static_cast<std::size_t>(fd);
    std::atomic<Descriptor*>& chunk = chunks_[i / kChunk];
    Descriptor* d = chunk.load(std::memory_order_acquire);
    if (d == nullptr) {
      if (!make)
        return nullptr;
      const std::lock_guard<std::mutex> guard(chunks_mutex_);
      d = chunk.load(std::memory_order_acquire);
      if (d == nullptr) {
        d = new Descriptor[kChunk];
        chunk.store(d, std::memory_order_release);
      }
    }
    return &d[i % kChunk];
  }

  void Keep(int fd, const Descriptor& d) {
    if (Descriptor* slot = Slot(fd, true)) {
      *slot = d;
      slot->kept = true;
    }
  }

  bool Find(int fd, Descriptor* d) {
    const Descriptor* slot = Slot(fd, false);
    if (slot == nullptr || !slot->kept)
      return false;
    *d = *slot;
    return true;
  }

  // The position after a read or write; a write may also make the file longer.
  void MoveTo(int fd, std::uint64_t position, bool wrote) {
    Descriptor* d = Slot(fd, false);
    d->position = position;
    if (wrote && position > d->size)
      d->size = position;
  }

  void SetPosition(int fd, std::uint64_t position) { Slot(fd, false)->position = position; }

  void SetSize(int fd, std::uint64_t size) { Slot(fd, false)->size = size; }

  void Forget(int fd) {
    if (Descriptor* d = Slot(fd, false))
      d->kept = false;
  }

  std::mutex chunks_mutex_;
  std::array<std::atomic<Descriptor*>, kChunks> chunks_{};
};

}  // namespace

Platform& NativePlatform() {
  static PosixPlatform platform;
  return platform;
}

}  // namespace ern
