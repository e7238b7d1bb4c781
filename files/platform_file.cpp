/*
 * Turns a platform's error codes into IoError exceptions and closes the handle at most once. Calls
 * go to the platform that was active at opening, even if another becomes active later. open_ marks
 * ownership: a move hands it over, and Close and the destructor act only while it is set. The
 * other methods do not check it, so they must come before Close.
 */
#include "files/platform_file.h"

#include <utility>

#include "files/io_error.h"

namespace ern {

TPlatformFile::TPlatformFile(const std::string& path, TFileAccess access, TFileCreation creation,
                             std::string shown)
    : platform_(&ActivePlatform()), shown_(shown.empty() ? path : std::move(shown)) {
  if (const WinError e = platform_->Open(path, access, creation, &handle_))
    Raise(e);
  // Set only after Open succeeds, so a failed open leaves no handle to release.
  open_ = true;
}

TPlatformFile::TPlatformFile(TPlatform& platform, TPlatform::Handle handle, std::string shown)
    : platform_(&platform), handle_(handle), open_(true), shown_(std::move(shown)) {}

std::optional<TPlatformFile> TPlatformFile::OpenExisting(const std::string& path,
                                                         TFileAccess access, std::string shown) {
  TPlatform& platform = ActivePlatform();
  TPlatform::Handle handle = 0;
  // Calls the platform directly, so that a missing file gives an empty result without an
  // exception.
  const WinError e = platform.Open(path, access, TFileCreation::OpenExisting, &handle);
  if (e == winerr::kFileNotFound || e == winerr::kPathNotFound)
    return std::nullopt;
  if (e != winerr::kSuccess)
    throw IoError(e, shown.empty() ? path : shown);
  return TPlatformFile(platform, handle, shown.empty() ? path : std::move(shown));
}

TPlatformFile::TPlatformFile(TPlatformFile&& other) noexcept
    : platform_(other.platform_),
      handle_(other.handle_),
      open_(std::exchange(other.open_, false)),
      shown_(std::move(other.shown_)) {}

TPlatformFile::~TPlatformFile() {
  if (open_)
    platform_->Close(handle_);
}

void TPlatformFile::Raise(WinError error) const {
  throw IoError(error, shown_);
}

std::uint64_t TPlatformFile::Size() {
  std::uint64_t size = 0;
  if (const WinError e = platform_->Size(handle_, &size))
    Raise(e);
  return size;
}

void TPlatformFile::Seek(std::uint64_t position) {
  if (const WinError e = platform_->Seek(handle_, position))
    Raise(e);
}

std::uint32_t TPlatformFile::Read(char* bytes, std::uint32_t size) {
  std::uint32_t done = 0;
  while (done < size) {
    std::uint32_t got = 0;
    if (const WinError e = platform_->Read(handle_, bytes + done, size - done, &got))
      Raise(e);
    // A short read is asked again for the rest; only zero bytes means the end.
    if (got == 0)
      break;
    done += got;
  }
  return done;
}

std::string TPlatformFile::ReadToEnd() {
  std::string bytes;
  char block[4096];
  for (;;) {
    const std::uint32_t got = Read(block, sizeof block);
    bytes.append(block, got);
    // A file of 10000 bytes gives 4096, 4096 and 1808; one of 8192 needs a third read, which gives
    // 0.
    if (got < sizeof block)
      return bytes;
  }
}

void TPlatformFile::Write(std::string_view bytes) {
  if (bytes.empty())
    return;
  if (const WinError e =
          platform_->Write(handle_, bytes.data(), static_cast<std::uint32_t>(bytes.size())))
    Raise(e);
}

void TPlatformFile::Truncate() {
  if (const WinError e = platform_->Truncate(handle_))
    Raise(e);
}

void TPlatformFile::Flush() {
  if (const WinError e = platform_->Flush(handle_))
    Raise(e);
}

void TPlatformFile::Close() {
  if (!open_)
    return;
  // Cleared first, so that when Raise throws, the destructor does not close the handle again.
  open_ = false;
  if (const WinError e = platform_->Close(handle_))
    Raise(e);
}

}  // namespace ern
