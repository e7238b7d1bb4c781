#include "sorting/held_report.h"

#include "files/io_error.h"
#include "files/texts.h"
#include "sorting/report_content.h"
#include "sorting/report_journal.h"

namespace ern {

THeldReport::THeldReport(std::string name)
    : name_(std::move(name)),
      path_(std::string("ОТЧЕТЫ\\"_w) + name_),
      archived_(std::string("ОТЧЕТЫ\\Старые\\"_w) + name_) {
  file_.emplace(path_, TFileAccess::Hold, TFileCreation::OpenExisting);
  // The journal names the report by the file it is as well as by what it holds, so that the
  // recovery knows it at once where nothing was copied.
  const std::optional<TReportIdentity> identity = IdentifyReport(path_);
  if (!identity.has_value())
    throw IoError(winerr::kFileNotFound, path_);
  identity_ = *identity;
}

std::uint64_t THeldReport::Size() {
  return file_->Size();
}

bool THeldReport::Unchanged() {
  const WinError e = ActivePlatform().CheckHeld(file_->Handle(), path_);
  if (e == winerr::kFileInvalid)
    return false;
  if (e != winerr::kSuccess)
    throw IoError(e, path_);
  return true;
}

bool THeldReport::MoveToArchive() {
  TPlatform& platform = ActivePlatform();
  const WinError e = platform.MoveHeld(file_->Handle(), path_, archived_);
  if (e == winerr::kSuccess)
    return true;
  if (e == winerr::kFileInvalid)
    return false;
  // The archive holds this very file: a move by link and unlink was cut between the two in an
  // earlier run that changed no output (or the recovery would have finished it). The name in
  // "ОТЧЕТЫ" is all that is left to remove, once the run has let the file go.
  if (e == winerr::kAlreadyExists && ArchiveHoldsThisOne()) {
    Release();
    if (const WinError removed = platform.Remove(path_))
      throw IoError(removed, path_);
    return true;
  }
  throw IoError(e, path_);
}

bool THeldReport::ArchiveHoldsThisOne() {
  const std::optional<TFileFacts> there = FactsAt(archived_);
  if (!there.has_value())
    return false;
  if (TReportIdentity{there->Identity, there->Size} == identity_)
    return true;
  return content_.has_value() && HoldsContent(archived_, *content_);
}

bool THeldReport::ArchiveHoldsAnother() {
  TFileFacts facts;
  TPlatform& platform = ActivePlatform();
  const WinError e = platform.Identify(archived_, &facts);
  if (e == winerr::kSuccess)
    return !ArchiveHoldsThisOne();
  if (e == winerr::kFileNotFound || e == winerr::kPathNotFound)
    return false;
  std::uint32_t attributes = 0;
  if (e == winerr::kAccessDenied &&
      platform.Attributes(archived_, &attributes) == winerr::kSuccess &&
      (attributes & attr::kFolder) != 0)
    return true;
  throw IoError(e, archived_);
}

void THeldReport::Release() {
  file_.reset();
}

}  // namespace ern
