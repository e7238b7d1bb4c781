/*
 * Tries a single kernel rename first, and goes on to link plus unlink only when errno says that
 * rename is unsupported.
 */
#include "files/posix/rename.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "files/posix/errors.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace ern::posix {

WinError RenameNoReplace(const TResolved& source, const std::string& target, bool by_link) {
  if (!by_link) {
    if (syscall(SYS_renameat2, AT_FDCWD, source.native.c_str(), AT_FDCWD, target.c_str(),
                RENAME_NOREPLACE) == 0) {
      return winerr::kSuccess;
    }
    if (errno != EINVAL && errno != ENOSYS)
      return WinErrorOf(errno);
  }
  if (S_ISDIR(source.st.st_mode))
    return winerr::kAccessDenied;
  if (link(source.native.c_str(), target.c_str()) != 0)
    return WinErrorOf(errno);
  if (unlink(source.native.c_str()) != 0) {
    // The cleanup unlink may overwrite errno, so the first failure is kept; removing the new link
    // leaves just the old name.
    const int err = errno;
    unlink(target.c_str());
    return WinErrorOf(err);
  }
  return winerr::kSuccess;
}

}  // namespace ern::posix
