#include "sorting/journal_file.h"

#include "files/folders.h"
#include "files/io_error.h"
#include "files/texts.h"

namespace ern {

std::string ReportJournalPath() {
  return std::string("ОТЧЕТЫ\\.journal"_w);
}

TJournalFile::TJournalFile(std::string path) : path_(std::move(path)), folder_(FolderOf(path_)) {}

void TJournalFile::Raise(WinError error) const {
  throw IoError(error, folder_);
}

void TJournalFile::Append(std::string_view bytes) {
  if (!file_.has_value()) {
    file_.emplace(path_, TFileAccess::Write, TFileCreation::OpenAlways, folder_);
    on_disk_ = true;
    // The recovery removes every journal before a run starts: one that is there is not ours to
    // overwrite.
    if (file_->Size() != 0) {
      file_.reset();
      on_disk_ = false;
      Raise(winerr::kAlreadyExists);
    }
    // Hidden by its name where names hide; elsewhere the attribute is a courtesy to the staff,
    // and the name matches no report pattern either way.
    ActivePlatform().Hide(path_);
    name_durable_ = false;
  }
  pending_.append(bytes);
  if (pending_.size() >= kBlock)
    WritePending();
  unsynced_ = true;
}

void TJournalFile::WritePending() {
  if (pending_.empty())
    return;
  // What fails to be written is not taken: the entries it held were never durable. The buffer
  // keeps its memory for the next block.
  struct TClearing {
    std::string& bytes;
    ~TClearing() { bytes.clear(); }
  } clearing{pending_};
  file_->Write(pending_);
}

void TJournalFile::Commit() {
  if (!unsynced_)
    return;
  WritePending();
  file_->Flush();
  // The first commit also makes the journal's own name durable.
  if (!name_durable_) {
    if (const WinError e = ActivePlatform().FlushFolder(folder_))
      Raise(e);
    name_durable_ = true;
  }
  unsynced_ = false;
}

std::optional<TPlatform::Handle> TJournalFile::TakeAlong() {
  if (!unsynced_ || !name_durable_ || !file_.has_value())
    return std::nullopt;
  WritePending();
  return file_->Handle();
}

void TJournalFile::Remove(bool durably) {
  if (!on_disk_)
    return;
  unsynced_ = false;
  pending_.clear();
  if (file_.has_value()) {
    TPlatformFile file = std::move(*file_);
    file_.reset();
    file.Close();
  }
  TPlatform& platform = ActivePlatform();
  const WinError removed = platform.Remove(path_);
  if (removed != winerr::kSuccess && removed != winerr::kFileNotFound)
    Raise(removed);
  on_disk_ = false;
  if (durably) {
    if (const WinError e = platform.FlushFolder(folder_))
      Raise(e);
  }
}

void TJournalFile::Release() {
  pending_.clear();
  file_.reset();
  unsynced_ = false;
  on_disk_ = false;
}

}  // namespace ern
