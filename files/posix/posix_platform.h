// The platform on Linux: Windows semantics over POSIX calls. NativePlatform() is one of these with
// the default options; tests make their own with other options and put them in place with
// TScopedPlatform.
//
// Its parts, each in a file of its own beside this one: the error table (errors.h), the wildcard
// match of the listing (pattern.h), names on the disk without regard to case (paths.h) and what is
// kept of large folders' names (folder_names.h), attributes (attributes.h), the sharing rule
// through locks (sharing.h), what is kept of each descriptor (descriptor_table.h), the move that
// never replaces (rename.h) and writes that leave no half-written block (writes.h).
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "files/platform.h"
#include "files/platform_operations.h"
#include "files/posix/descriptor_table.h"
#include "files/posix/folder_names.h"

namespace ern {

namespace posix {
struct TResolved;
}  // namespace posix

// What the platform does in a way of its choosing: the defaults serve the system; the others let
// tests and measurements exercise or switch off one way.
struct TPosixOptions {
  // Moves by a new link and the removal of the old name, as on a file system without the
  // no-replace rename, also where the file system has it.
  bool link_for_moves = false;
  // Keeps the names of large folders (folder_names.h); off, every missing name costs a read of its
  // folder.
  bool folder_names = true;
  // Holds reports by a read lease where the system gives one; off, as where it gives none, a
  // write by another program shows in the report's size and time of the last write instead.
  bool leases = true;
  // The size (as stat gives it) from which a folder's names are kept.
  long long learn_from = posix::TFolderNames::kLearnFrom;
};

class TPosixPlatform final : public TPlatform {
 public:
  explicit TPosixPlatform(const TPosixOptions& options = {});
  TPosixPlatform(const TPosixPlatform&) = delete;
  TPosixPlatform& operator=(const TPosixPlatform&) = delete;

  ERN_PLATFORM_OPERATIONS(ERN_PLATFORM_OVERRIDE)
  // The limit of open descriptors, which the platform raises at its construction as far as the
  // system lets it (to at most 65,536).
  std::size_t MostOpenFiles() override;

  // How many times a folder has been read to learn its names (0 where they are not kept).
  long FolderNameReads() const;

 private:
  WinError Resolve(const std::string& path, posix::TResolved* r, bool allow_empty = false,
                   bool exact_missing = false);
  // The file a Hold handle holds, as it is now; kFileInvalid where another program has written it
  // since the open.
  WinError HeldFile(Handle h, struct stat* held);
  // HeldFile, and the path resolved: kFileInvalid unless it names the file that h holds.
  WinError HeldAt(Handle h, const std::string& path, struct stat* held, posix::TResolved* r);
  // Resolves a path that must name an existing file: kFileNotFound where there is none,
  // kAccessDenied for a folder.
  WinError ResolveFile(const std::string& path, posix::TResolved* r);

  const bool link_for_moves_;
  const bool leases_;
  std::optional<posix::TFolderNames> folder_names_;
  posix::TDescriptorTable descriptors_;
};

}  // namespace ern
