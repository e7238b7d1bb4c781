#include "sorting/journal_file.h"

#include "files/folders.h"
#include "files/io_error.h"
#include "files/texts.h"

namespace ern {

std::string ReportJournalPath() {
  return std::string("ОТЧЕТЫ\\.journal"_w);
}

TJournalFile::~TJournalFile() {
  Close();
}

WinError TJournalFile::Close() {
  if (!open_)
    return winerr::kSuccess;
  open_ = false;
  unsynced_ = false;
  name_durable_ = false;
  return platform_->Close(handle_);
}

void TJournalFile::Raise(WinError error) const {
  throw IoError(static_cast<std::int32_t>(error), FolderOf(path_));
}

void TJournalFile::Append(std::string_view bytes) {
  if (!open_) {
    Platform& platform = ActivePlatform();
    Platform::Handle handle = 0;
    if (const WinError e =
            platform.Open(path_, FileAccess::Write, FileCreation::OpenAlways, &handle))
      Raise(e);
    platform_ = &platform;
    handle_ = handle;
    open_ = true;
    on_disk_ = true;
    std::uint64_t size = 0;
    WinError e = platform.Size(handle, &size);
    // The recovery removes every journal before a run starts: one that is there is not ours to
    // overwrite.
    if (e == winerr::kSuccess && size != 0) {
      on_disk_ = false;
      e = winerr::kAlreadyExists;
    }
    if (e != winerr::kSuccess) {
      Close();
      Raise(e);
    }
    // Hidden by its name where names hide; elsewhere the attribute is a courtesy to the staff,
    // and the name matches no report pattern either way.
    platform.Hide(path_);
  }
  if (const WinError e =
          platform_->Write(handle_, bytes.data(), static_cast<std::uint32_t>(bytes.size())))
    Raise(e);
  unsynced_ = true;
}

void TJournalFile::Commit() {
  if (!unsynced_)
    return;
  if (const WinError e = platform_->Flush(handle_))
    Raise(e);
  // The first commit also makes the journal's own name durable.
  if (!name_durable_) {
    if (const WinError e = platform_->FlushFolder(FolderOf(path_)))
      Raise(e);
    name_durable_ = true;
  }
  unsynced_ = false;
}

void TJournalFile::Remove(bool durably) {
  if (!on_disk_)
    return;
  Platform& platform = ActivePlatform();
  if (const WinError closed = Close())
    Raise(closed);
  const WinError removed = platform.Remove(path_);
  if (removed != winerr::kSuccess && removed != winerr::kFileNotFound)
    Raise(removed);
  on_disk_ = false;
  if (durably) {
    if (const WinError e = platform.FlushFolder(FolderOf(path_)))
      Raise(e);
  }
}

void TJournalFile::Release() {
  Close();
  on_disk_ = false;
}

}  // namespace ern
