/*
 * Builds the attribute mask from the mode bits and the name alone, with no system call.
 */
#include "files/posix/attributes.h"

#include "files/platform.h"

namespace ern::posix {

namespace {

// The entries "." and ".." begin with a dot too but are not hidden.
bool IsHiddenName(std::string_view name) {
  return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

}  // namespace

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

}  // namespace ern::posix
