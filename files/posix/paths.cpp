#include "files/posix/paths.h"

#include <dirent.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "files/cp1251.h"
#include "files/posix/errors.h"
#include "files/posix/folder_names.h"

namespace ern::posix {

namespace {

// Searches a folder for an entry whose name equals wanted without regard to case: *found gets
// its on-disk name, or stays empty. Entries that Windows-1251 cannot write take no part. The two
// letters of a case pair have UTF-8 forms of one length, so only names of wanted_utf8_size bytes
// (wanted's own UTF-8 form) are converted and compared. A
// folder that cannot be read gives its code: taking it for a folder without the name would let
// a second file appear beside one that differs only in case, or take a file for missing.
WinError FindVariant(const std::string& folder, std::string_view wanted,
                     std::size_t wanted_utf8_size, TFolderNames* names,
                     const struct stat* folder_stat, std::optional<std::string>* found) {
  found->reset();
  if (names != nullptr && names->KnownMissing(folder, wanted, folder_stat))
    return winerr::kSuccess;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr)
    return WinErrorOf(errno);
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir);
    if (e == nullptr) {
      const int err = errno;
      closedir(dir);
      return WinErrorOf(err);
    }
    const std::string_view disk_name(e->d_name);
    if (disk_name.size() != wanted_utf8_size || disk_name == "." || disk_name == "..")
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
// directory where allow_empty is set, and is kPathNotFound otherwise.
WinError SplitPath(const std::string& path, bool allow_empty, PathParts* out) {
  if (path.size() > kMaxPath)
    return winerr::kPathNotFound;
  if (path.empty() && !allow_empty)
    return winerr::kPathNotFound;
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
        return winerr::kInvalidName;
    }
    auto u = cp1251::ToUtf8(part);
    if (!u)
      return winerr::kInvalidName;
    out->utf8.push_back(std::move(*u));
  }
  return winerr::kSuccess;
}

}  // namespace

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

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty())
    return name;
  if (folder == "/")
    return folder + name;
  return folder + "/" + name;
}

// As SplitPath and Join would make it, in one pass: every open begins here.
WinError ExactNative(const std::string& path, std::string* native, bool* trailing) {
  if (path.size() > kMaxPath || path.empty())
    return winerr::kPathNotFound;
  *trailing = IsSeparator(path.back());
  native->clear();
  if (IsSeparator(path[0]))
    native->push_back('/');
  const std::string_view whole(path);
  bool first = true;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= whole.size(); ++i) {
    if (i < whole.size() && !IsSeparator(whole[i])) {
      if (IsForbiddenInName(whole[i]))
        return winerr::kInvalidName;
      continue;
    }
    if (i > start) {
      if (!first)
        native->push_back('/');
      if (!cp1251::AppendToUtf8(whole.substr(start, i - start), native))
        return winerr::kInvalidName;
      first = false;
    }
    start = i + 1;
  }
  if (native->empty())
    native->assign(".");
  return winerr::kSuccess;
}

WinError Resolve(const std::string& path, TFolderNames* names, TResolved* r, bool allow_empty,
                 bool exact_missing) {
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
      return WinErrorOf(errno);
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
  if (exact_missing)
    errno = ENOENT;
  else if (stat(exact.c_str(), &r->st) == 0) {
    r->native = std::move(exact);
    r->name = std::string(parts.back());
    r->exists = true;
    if (r->trailing && !S_ISDIR(r->st.st_mode))
      return winerr::kPathNotFound;
    return winerr::kSuccess;
  }
  if (errno != ENOENT && errno != ENOTDIR)
    return WinErrorOf(errno);

  // The folder as spelled exists (a new output file in "ОТЧЕТЫ\Новые"): only the last name can
  // differ in case.
  std::size_t first = 0;
  std::string prefix = root;
  struct stat folder {};
  if (utf8.size() > 1 && utf8.back() != "." && utf8.back() != "..") {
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
        return winerr::kPathNotFound;
      if (errno != ENOENT)
        return WinErrorOf(errno);
      if (utf8[i] != "." && utf8[i] != "..") {
        std::optional<std::string> variant;
        if (const WinError e = FindVariant(prefix, parts[i], utf8[i].size(), names,
                                           known_missing ? &folder : nullptr, &variant))
          return e;
        if (variant) {
          candidate = Join(prefix, *variant);
          name = *cp1251::FromUtf8(*variant);
          found = stat(candidate.c_str(), &st) == 0;
          if (!found && errno != ENOENT)
            return WinErrorOf(errno);
        }
      }
    }
    if (!found) {
      if (!last)
        return winerr::kPathNotFound;
      r->folder = prefix;
      r->native = std::move(candidate);
      r->name = std::string(parts[i]);
      r->exists = false;
      return winerr::kSuccess;
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode))
        return winerr::kPathNotFound;
      prefix = std::move(candidate);
      continue;
    }
    r->folder = prefix;
    r->native = std::move(candidate);
    r->name = std::move(name);
    r->st = st;
    r->exists = true;
    if (r->trailing && !S_ISDIR(st.st_mode))
      return winerr::kPathNotFound;
  }
  return winerr::kSuccess;
}

}  // namespace ern::posix
