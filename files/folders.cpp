/*
 * Wraps the active platform's calls for moving files and for testing, creating and listing
 * folders. RenamePath passes a failure on through the pending status and FinishIo, while
 * FolderExists and CreateFolder fold the code into a bool. ListFolder keeps the platform, handle
 * and accepted bits from Start, so that Next and End carry on the same listing.
 */
#include "files/folders.h"

#include <filesystem>
#include <system_error>

#include "files/cp1251.h"

namespace ern {

void RenamePath(std::string_view path, std::string_view new_path, TFailure mode) {
  const std::string from(path);
  if (const WinError e = ActivePlatform().Move(from, std::string(new_path))) {
    SetIoStatus(e, from);
  }
  FinishIo(mode);
}

bool FolderExists(std::string_view path) {
  std::uint32_t attributes = 0;
  return ActivePlatform().Attributes(std::string(path), &attributes) == winerr::kSuccess &&
         (attributes & attr::kFolder) != 0;
}

bool CreateFolder(std::string_view path) {
  return ActivePlatform().MakeFolder(std::string(path)) == winerr::kSuccess;
}

std::string FolderOf(std::string_view path) {
  const std::size_t cut = path.find_last_of('\\');
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

std::string WorkingFolderPath() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec)
    return ".";
  const std::u8string utf8 = here.u8string();
  const auto text = cp1251::FromUtf8(std::string(utf8.begin(), utf8.end()));
  return text ? *text : ".";
}

namespace {

// The bits that keep an entry out of a listing unless the caller accepts them.
constexpr std::uint32_t kFiltered =
    attr::kHidden | attr::kSystem | attr::kVolumeLabel | attr::kFolder;

// Only bits in kFiltered count, so read-only or archive alone never hides an entry. With accepted
// 16 (folder), attributes 18 give 18 & 30 & ~16 = 2, so a hidden folder is still skipped.
bool Skipped(const TFolderEntry& entry, std::uint32_t accepted) {
  return (entry.Attributes & kFiltered & ~accepted) != 0;
}

}  // namespace

ListFolder::~ListFolder() {
  End();
}

WinError ListFolder::Start(std::string_view pattern, std::uint32_t accepted, TFolderEntry* entry) {
  // A listing still open is released through the platform that began it, before platform_ and
  // handle_ are overwritten.
  End();
  platform_ = &ActivePlatform();
  TPlatform& p = *platform_;
  accepted_ = accepted;
  TFolderEntry found;
  WinError e = p.FindFirst(std::string(pattern), &handle_, &found);
  if (e)
    return e;
  while (Skipped(found, accepted_)) {
    e = p.FindNext(handle_, &found);
    if (e) {
      // The start reports a code: the listing is released here, End has nothing to do.
      p.FindEnd(handle_);
      return e;
    }
  }
  // Set only once an entry has passed the filter; after a failed Start, Next gives kInvalidHandle.
  open_ = true;
  *entry = std::move(found);
  return winerr::kSuccess;
}

WinError ListFolder::Next(TFolderEntry* entry) {
  if (!open_)
    return winerr::kInvalidHandle;
  TPlatform& p = *platform_;
  TFolderEntry found;
  do {
    if (const WinError e = p.FindNext(handle_, &found))
      return e;
  } while (Skipped(found, accepted_));
  *entry = std::move(found);
  return winerr::kSuccess;
}

bool ListFolder::IsEnd(WinError code) {
  return code == winerr::kFileNotFound || code == winerr::kPathNotFound ||
         code == winerr::kNoMoreFiles;
}

void ListFolder::End() {
  if (!open_)
    return;
  // Cleared so that a second End, or the destructor after it, does not release the handle twice.
  open_ = false;
  platform_->FindEnd(handle_);
}

}  // namespace ern
