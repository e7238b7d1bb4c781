// The operations of the POSIX platform, each over the parts that do the work (posix_platform.h).
#include "files/posix/posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "files/cp1251.h"
#include "files/posix/attributes.h"
#include "files/posix/errors.h"
#include "files/posix/lease.h"
#include "files/posix/paths.h"
#include "files/posix/pattern.h"
#include "files/posix/rename.h"
#include "files/posix/sharing.h"
#include "files/posix/writes.h"

namespace ern {

using posix::TDescriptor;
using posix::TResolved;
using posix::WinErrorOf;

namespace {

// The descriptors the platform asks the system for.
constexpr rlim_t kWantedOpenFiles = 65536;

std::int64_t ModifiedOf(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

TFileFacts FactsOf(const struct stat& st) {
  TFileFacts facts;
  facts.Identity.Volume = static_cast<std::uint64_t>(st.st_dev);
  facts.Identity.Index = static_cast<std::uint64_t>(st.st_ino);
  facts.Size = static_cast<std::uint64_t>(st.st_size);
  facts.Modified = ModifiedOf(st);
  return facts;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a FindFirst found; FindNext hands out the rest in order.
struct Listing {
  std::vector<TFolderEntry> entries;
  std::size_t next = 1;
};

}  // namespace

TPosixPlatform::TPosixPlatform(const TPosixOptions& options)
    : link_for_moves_(options.link_for_moves), leases_(options.leases) {
  if (options.folder_names)
    folder_names_.emplace(options.learn_from);
  // Many systems start a process with 1,024 descriptors and let it take more.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max &&
      limit.rlim_cur < kWantedOpenFiles) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, kWantedOpenFiles);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

std::size_t TPosixPlatform::MostOpenFiles() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return kWantedOpenFiles;
  return static_cast<std::size_t>(limit.rlim_cur);
}

long TPosixPlatform::FolderNameReads() const {
  return folder_names_ ? folder_names_->Reads() : 0;
}

WinError TPosixPlatform::Resolve(const std::string& path, TResolved* r, bool allow_empty,
                                 bool exact_missing) {
  return posix::Resolve(path, folder_names_ ? &*folder_names_ : nullptr, r, allow_empty,
                        exact_missing);
}

// The exact spelling first: one open where it exists, and the search without regard to case
// only where it does not.
WinError TPosixPlatform::Open(const std::string& path, TFileAccess access, TFileCreation creation,
                              Handle* out) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // no wait for the other end of a pipe
  switch (access) {
    case TFileAccess::Read:
    case TFileAccess::Inspect:
    case TFileAccess::Hold:
      flags |= O_RDONLY;
      break;
    case TFileAccess::Write:
      flags |= O_WRONLY;
      break;
    case TFileAccess::ReadWrite:
      flags |= O_RDWR;
      break;
  }
  std::string exact;
  bool trailing = false;
  if (const WinError e = posix::ExactNative(path, &exact, &trailing))
    return e;
  if (trailing)
    return winerr::kPathNotFound;
  int fd = open(exact.c_str(), flags);
  bool created = false;
  std::string native = std::move(exact);
  if (fd < 0) {
    const int open_error = errno;
    if (open_error == EISDIR)
      return winerr::kAccessDenied;
    if (open_error != ENOENT && open_error != ENOTDIR)
      return WinErrorOf(open_error);
    TResolved r;
    if (const WinError e = Resolve(path, &r, false, open_error == ENOENT))
      return e;
    if (r.exists && S_ISDIR(r.st.st_mode))
      return winerr::kAccessDenied;
    if (!r.exists && creation == TFileCreation::OpenExisting)
      return winerr::kFileNotFound;
    native = r.native;
    if (creation == TFileCreation::OpenAlways && !r.exists) {
      fd = open(native.c_str(), flags | O_CREAT | O_EXCL, 0666);
      created = fd >= 0;
      if (fd < 0 && errno == EEXIST)
        fd = open(native.c_str(), flags);
    } else {
      fd = open(native.c_str(), flags);
    }
    if (fd < 0)
      return WinErrorOf(errno);
  }

  const auto give_up = [&](WinError code) {
    close(fd);
    if (created)
      unlink(native.c_str());
    return code;
  };
  struct stat st {};
  if (fstat(fd, &st) != 0)
    return give_up(WinErrorOf(errno));
  if (S_ISDIR(st.st_mode))
    return give_up(winerr::kAccessDenied);
  const bool regular = S_ISREG(st.st_mode);
  // A pipe, a device or a socket is no report: opening it read nothing, and nothing is read.
  if (access == TFileAccess::Hold && !regular)
    return give_up(winerr::kBadFileType);
  // O_NONBLOCK only ever mattered for pipes and devices; a disk file ignores it.
  if (!regular && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    return give_up(WinErrorOf(errno));
  const bool reads_only = access == TFileAccess::Read || access == TFileAccess::Hold;
  if (regular && access != TFileAccess::Inspect) {
    if (const WinError e = posix::LockWholeFile(fd, reads_only ? F_RDLCK : F_WRLCK))
      return give_up(e);
  }
  TDescriptor d;
  if (access == TFileAccess::Hold) {
    if (leases_) {
      if (const WinError e = posix::TakeReadLease(fd, &d.leased))
        return give_up(e);
    }
    // Taken after the lease: a write that came before it shows in these, one after it breaks it.
    if (fstat(fd, &st) != 0)
      return give_up(WinErrorOf(errno));
    d.held = true;
    d.held_size = static_cast<std::uint64_t>(st.st_size);
    d.held_modified = ModifiedOf(st);
  }
  d.kind = posix::KindOf(st);
  d.positioned = regular;
  // A handle that may write holds the file against every other writer: only its own writes
  // change the size from here on. One that only looks (Inspect) asks for the size at once.
  d.size_known = regular && !reads_only;
  d.size = static_cast<std::uint64_t>(st.st_size);
  // A held report must be known again when it is checked and moved.
  if (!descriptors_.Keep(fd, d) && access == TFileAccess::Hold)
    return give_up(winerr::kTooManyOpenFiles);
  *out = fd;
  return winerr::kSuccess;
}

WinError TPosixPlatform::Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) {
  *got = 0;
  const int fd = static_cast<int>(h);
  TDescriptor d;
  const bool kept = descriptors_.Find(fd, &d);
  for (;;) {
    const ssize_t n = kept && d.positioned ? pread(fd, buf, size, static_cast<off_t>(d.position))
                                           : read(fd, buf, size);
    if (n >= 0) {
      *got = static_cast<std::uint32_t>(n);
      if (kept && d.positioned)
        descriptors_.MoveTo(fd, d.position + static_cast<std::uint64_t>(n), false);
      return winerr::kSuccess;
    }
    if (errno != EINTR)
      return WinErrorOf(errno);
  }
}

WinError TPosixPlatform::Write(Handle h, const char* buf, std::uint32_t size) {
  const int fd = static_cast<int>(h);
  TDescriptor d;
  const bool kept = descriptors_.Find(fd, &d);
  if (kept && d.kind == TFileKind::Pipe)
    return posix::WriteToPipe(fd, buf, size);
  if (!kept || !d.positioned)
    return posix::WriteAll(fd, buf, size);
  if (const WinError e = posix::WriteAt(fd, buf, size, d.position, d.size))
    return e;
  descriptors_.MoveTo(fd, d.position + size, true);
  return winerr::kSuccess;
}

WinError TPosixPlatform::Size(Handle h, std::uint64_t* size) {
  const int fd = static_cast<int>(h);
  TDescriptor d;
  if (descriptors_.Find(fd, &d) && d.size_known) {
    *size = d.size;
    return winerr::kSuccess;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0)
    return WinErrorOf(errno);
  *size = static_cast<std::uint64_t>(st.st_size);
  return winerr::kSuccess;
}

WinError TPosixPlatform::Seek(Handle h, std::uint64_t position) {
  if (position > static_cast<std::uint64_t>(INT64_MAX)) {
    return winerr::kInvalidParameter;
  }
  const int fd = static_cast<int>(h);
  TDescriptor d;
  if (descriptors_.Find(fd, &d) && d.positioned) {
    descriptors_.SetPosition(fd, position);
    return winerr::kSuccess;
  }
  if (lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0) {
    return WinErrorOf(errno);
  }
  return winerr::kSuccess;
}

WinError TPosixPlatform::Truncate(Handle h) {
  const int fd = static_cast<int>(h);
  TDescriptor d;
  if (descriptors_.Find(fd, &d) && d.positioned) {
    // A file of that length already (a file just made): nothing to cut.
    if (d.size_known && d.size == d.position)
      return winerr::kSuccess;
    if (ftruncate(fd, static_cast<off_t>(d.position)) != 0)
      return WinErrorOf(errno);
    descriptors_.SetSize(fd, d.position);
    return winerr::kSuccess;
  }
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0)
    return WinErrorOf(errno);
  if (ftruncate(fd, at) != 0)
    return WinErrorOf(errno);
  return winerr::kSuccess;
}

WinError TPosixPlatform::Kind(Handle h, TFileKind* kind) {
  const int fd = static_cast<int>(h);
  TDescriptor d;
  if (descriptors_.Find(fd, &d)) {
    *kind = d.kind;
    return winerr::kSuccess;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0)
    return WinErrorOf(errno);
  *kind = posix::KindOf(st);
  return winerr::kSuccess;
}

WinError TPosixPlatform::Flush(Handle h) {
  if (fsync(static_cast<int>(h)) != 0) {
    // Devices and pipes have nothing to make durable.
    if (errno == EINVAL || errno == EROFS)
      return winerr::kSuccess;
    return WinErrorOf(errno);
  }
  return winerr::kSuccess;
}

WinError TPosixPlatform::Close(Handle h) {
  const int fd = static_cast<int>(h);
  descriptors_.Forget(fd);
  // The descriptor is gone after close() whatever it reports, EINTR included.
  if (close(fd) != 0 && errno != EINTR)
    return WinErrorOf(errno);
  return winerr::kSuccess;
}

WinError TPosixPlatform::Move(const std::string& from, const std::string& to) {
  TResolved source;
  if (const WinError e = Resolve(from, &source))
    return e;
  if (!source.exists)
    return winerr::kFileNotFound;
  TResolved target;
  if (const WinError e = Resolve(to, &target))
    return e;
  std::string target_native = target.native;
  if (target.exists) {
    // Only a change of case of the source's own name may land on an existing entry.
    const bool same_entry = target.st.st_dev == source.st.st_dev &&
                            target.st.st_ino == source.st.st_ino &&
                            target.folder == source.folder && target.given != target.name;
    if (!same_entry)
      return winerr::kAlreadyExists;
    target_native = posix::Join(target.folder, target.given);
  }
  if (target.trailing)
    return winerr::kPathNotFound;

  int probe = -1;
  if (S_ISREG(source.st.st_mode)) {
    if (const WinError e = posix::ProbeHolders(source.native, &probe))
      return e;
  }
  const WinError result = posix::RenameNoReplace(source, target_native, link_for_moves_);
  if (probe >= 0)
    close(probe);
  return result;
}

WinError TPosixPlatform::ResolveFile(const std::string& path, TResolved* r) {
  if (const WinError e = Resolve(path, r))
    return e;
  if (!r->exists)
    return winerr::kFileNotFound;
  if (S_ISDIR(r->st.st_mode))
    return winerr::kAccessDenied;
  return winerr::kSuccess;
}

WinError TPosixPlatform::Remove(const std::string& path) {
  TResolved r;
  if (const WinError e = ResolveFile(path, &r))
    return e;
  int probe = -1;
  if (S_ISREG(r.st.st_mode)) {
    if (const WinError e = posix::ProbeHolders(r.native, &probe))
      return e;
  }
  const WinError result = unlink(r.native.c_str()) == 0 ? winerr::kSuccess : WinErrorOf(errno);
  if (probe >= 0)
    close(probe);
  return result;
}

WinError TPosixPlatform::Attributes(const std::string& path, std::uint32_t* attributes) {
  TResolved r;
  if (const WinError e = Resolve(path, &r))
    return e;
  if (!r.exists)
    return winerr::kFileNotFound;
  *attributes = posix::AttributesOf(r.st, r.name);
  return winerr::kSuccess;
}

WinError TPosixPlatform::Identify(const std::string& path, TFileFacts* facts) {
  TResolved r;
  if (const WinError e = ResolveFile(path, &r))
    return e;
  *facts = FactsOf(r.st);
  return winerr::kSuccess;
}

WinError TPosixPlatform::HeldFile(Handle h, struct stat* held) {
  const int fd = static_cast<int>(h);
  TDescriptor d;
  if (!descriptors_.Find(fd, &d) || !d.held)
    return winerr::kInvalidHandle;
  if (fstat(fd, held) != 0)
    return WinErrorOf(errno);
  // Written by another program since the open: the lease broke, or where there is none, the file
  // shows it; a file removed meanwhile has no name left.
  if ((d.leased && !posix::LeaseHeld(fd)) || held->st_nlink == 0 ||
      static_cast<std::uint64_t>(held->st_size) != d.held_size ||
      ModifiedOf(*held) != d.held_modified)
    return winerr::kFileInvalid;
  return winerr::kSuccess;
}

WinError TPosixPlatform::HeldAt(Handle h, const std::string& path, struct stat* held,
                                TResolved* r) {
  if (const WinError e = HeldFile(h, held))
    return e;
  if (const WinError e = Resolve(path, r))
    return e;
  if (!r->exists || !SameFile(r->st, *held))
    return winerr::kFileInvalid;
  return winerr::kSuccess;
}

WinError TPosixPlatform::CheckHeld(Handle h, const std::string& path) {
  struct stat held {};
  TResolved r;
  return HeldAt(h, path, &held, &r);
}

WinError TPosixPlatform::MoveHeld(Handle h, const std::string& from, const std::string& to) {
  struct stat held {};
  TResolved source;
  if (const WinError e = HeldAt(h, from, &held, &source))
    return e;
  TResolved target;
  if (const WinError e = Resolve(to, &target))
    return e;
  if (target.exists)
    return winerr::kAlreadyExists;
  if (target.trailing)
    return winerr::kPathNotFound;
  // The run holds the file itself, so nobody of this system can (the run lock keeps out the
  // others): no probe for holders, which would meet the run's own lock.
  if (const WinError e = posix::RenameNoReplace(source, target.native, link_for_moves_))
    return e;
  // Linux moves names, not files: where another program put another file under the name in the
  // instant since the look above, that file was moved, and it goes back.
  struct stat moved {};
  if (stat(target.native.c_str(), &moved) == 0 && !SameFile(moved, held)) {
    TResolved back;
    back.native = target.native;
    back.st = moved;
    back.exists = true;
    posix::RenameNoReplace(back, source.native, link_for_moves_);
    return winerr::kFileInvalid;
  }
  return winerr::kSuccess;
}

WinError TPosixPlatform::MakeFolder(const std::string& path) {
  TResolved r;
  if (const WinError e = Resolve(path, &r))
    return e;
  if (r.exists)
    return winerr::kAlreadyExists;
  if (mkdir(r.native.c_str(), 0777) != 0)
    return WinErrorOf(errno);
  return winerr::kSuccess;
}

WinError TPosixPlatform::FlushFolder(const std::string& path) {
  TResolved r;
  if (const WinError e = Resolve(path, &r, true))
    return e;
  if (!r.exists || !S_ISDIR(r.st.st_mode))
    return winerr::kPathNotFound;
  const int fd = open(r.native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return WinErrorOf(errno);
  WinError result = winerr::kSuccess;
  if (fsync(fd) != 0 && errno != EINVAL)
    result = WinErrorOf(errno);
  close(fd);
  return result;
}

// One syncfs for each file system that holds the files: what was written there and every
// folder's entries reach the disk together. The closed files are found through their folders,
// so a report's thousands of outputs in one folder cost one open of that folder.
WinError TPosixPlatform::FlushFiles(const std::vector<Handle>& held,
                                    const std::vector<std::string>& closed) {
  std::vector<dev_t> synced;
  const auto sync_file_system = [&](int fd) -> WinError {
    struct stat st {};
    if (fstat(fd, &st) != 0)
      return WinErrorOf(errno);
    for (const dev_t dev : synced) {
      if (dev == st.st_dev)
        return winerr::kSuccess;
    }
    if (syncfs(fd) != 0)
      return WinErrorOf(errno);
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
    TResolved r;
    if (const WinError e = Resolve(folder, &r, true))
      return e;
    if (!r.exists)
      continue;  // no folder, so none of its files to make durable
    const int fd = open(r.native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      return WinErrorOf(errno);
    const WinError e = sync_file_system(fd);
    close(fd);
    if (e != winerr::kSuccess)
      return e;
  }
  return winerr::kSuccess;
}

WinError TPosixPlatform::FindFirst(const std::string& pattern, FindHandle* h, TFolderEntry* first) {
  if (pattern.size() > posix::kMaxPath)
    return winerr::kPathNotFound;
  std::size_t cut = pattern.size();
  while (cut > 0 && !posix::IsSeparator(pattern[cut - 1]))
    --cut;
  const std::string folder = pattern.substr(0, cut);
  const std::string_view wanted = std::string_view(pattern).substr(cut);
  for (const char c : wanted) {
    if (c != '*' && c != '?' && posix::IsForbiddenInName(c))
      return winerr::kInvalidName;
  }

  TResolved r;
  if (const WinError e = Resolve(folder, &r, true))
    return e;
  if (!r.exists || !S_ISDIR(r.st.st_mode))
    return winerr::kPathNotFound;
  if (wanted.empty())
    return winerr::kFileNotFound;

  DIR* dir = opendir(r.native.c_str());
  if (dir == nullptr)
    return WinErrorOf(errno);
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
      return WinErrorOf(err);
    }
    const auto name = cp1251::FromUtf8(e->d_name);
    if (!name || !posix::MatchesPattern(wanted, *name))
      continue;
    struct stat st {};
    if (fstatat(dirfd(dir), e->d_name, &st, 0) != 0 &&
        fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // gone since it was read
    }
    listing->entries.push_back(TFolderEntry{*name, posix::AttributesOf(st, *name)});
  }
  closedir(dir);
  if (listing->entries.empty())
    return winerr::kFileNotFound;
  *first = listing->entries.front();
  *h = reinterpret_cast<FindHandle>(listing.release());
  return winerr::kSuccess;
}

WinError TPosixPlatform::FindNext(FindHandle h, TFolderEntry* next) {
  auto* listing = reinterpret_cast<Listing*>(h);
  if (listing == nullptr)
    return winerr::kInvalidHandle;
  if (listing->next >= listing->entries.size())
    return winerr::kNoMoreFiles;
  *next = listing->entries[listing->next++];
  return winerr::kSuccess;
}

void TPosixPlatform::FindEnd(FindHandle h) {
  delete reinterpret_cast<Listing*>(h);
}

// A name that begins with "." is hidden already; there is no attribute to set.
WinError TPosixPlatform::Hide(const std::string& path) {
  TResolved r;
  if (const WinError e = Resolve(path, &r))
    return e;
  return r.exists ? winerr::kSuccess : (winerr::kFileNotFound);
}

// A write lock of the open file description on the whole file: the kernel lets it go when the
// process ends, however it ends. The holder removes the file while it still holds the lock, so
// a taker that opened the old file meanwhile finds, once it has the lock, that the path names
// another file (or none) and starts again.
WinError TPosixPlatform::TakeLock(const std::string& path, Handle* out) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    TResolved r;
    if (const WinError e = Resolve(path, &r))
      return e;
    if (r.trailing)
      return winerr::kPathNotFound;
    if (r.exists && !S_ISREG(r.st.st_mode))
      return winerr::kAccessDenied;
    const int fd = open(r.native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
      return WinErrorOf(errno);
    // File systems without these locks: the run goes ahead unguarded, as the opens do.
    if (const WinError e = posix::LockWholeFile(fd, F_WRLCK)) {
      close(fd);
      return e;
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
  return winerr::kSharingViolation;
}

WinError TPosixPlatform::ReleaseLock(const std::string& path, Handle h) {
  const int fd = static_cast<int>(h);
  WinError result = winerr::kSuccess;
  TResolved r;
  struct stat held {};
  if (Resolve(path, &r) == winerr::kSuccess && r.exists && fstat(fd, &held) == 0 &&
      held.st_dev == r.st.st_dev && held.st_ino == r.st.st_ino && unlink(r.native.c_str()) != 0) {
    result = WinErrorOf(errno);
  }
  if (close(fd) != 0 && errno != EINTR && result == winerr::kSuccess)
    result = WinErrorOf(errno);
  return result;
}

TPlatform& NativePlatform() {
  static TPosixPlatform platform;
  return platform;
}

}  // namespace ern
