#include "sorting/recovery.h"

#include <string>

#include "files/io_error.h"
#include "files/platform.h"
#include "files/texts.h"
#include "sorting/report_journal.h"
#include "sorting/run_lock.h"

namespace ern {

namespace {

// The whole journal file; false where there is none.
bool ReadJournal(const std::string& path, std::string* bytes) {
  Platform& platform = ActivePlatform();
  Platform::Handle handle = 0;
  WinError error = platform.Open(path, FileAccess::Read, FileCreation::OpenExisting, &handle);
  if (error == winerr::kFileNotFound || error == winerr::kPathNotFound)
    return false;
  if (error != winerr::kSuccess)
    throw IoError(static_cast<std::int32_t>(error), path);
  std::uint64_t size = 0;
  error = platform.Size(handle, &size);
  bytes->clear();
  if (error == winerr::kSuccess)
    bytes->resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (error == winerr::kSuccess && got < bytes->size()) {
    std::uint32_t count = 0;
    error = platform.Read(handle, bytes->data() + got,
                          static_cast<std::uint32_t>(bytes->size() - got), &count);
    if (count == 0)
      break;
    got += count;
  }
  bytes->resize(got);
  const WinError closed = platform.Close(handle);
  if (error == winerr::kSuccess)
    error = closed;
  if (error != winerr::kSuccess)
    throw IoError(static_cast<std::int32_t>(error), path);
  return true;
}

// Whether the report is still in "ОТЧЕТЫ" (the move to the archive has not happened).
bool IsPending(const std::string& report_name) {
  const std::string path = std::string("ОТЧЕТЫ\\"_w) + report_name;
  std::uint32_t attributes = 0;
  const WinError error = ActivePlatform().Attributes(path, &attributes);
  if (error == winerr::kFileNotFound || error == winerr::kPathNotFound)
    return false;
  if (error != winerr::kSuccess)
    throw IoError(static_cast<std::int32_t>(error), path);
  return (attributes & attr::kFolder) == 0;
}

}  // namespace

void RecoverReports() {
  const std::string file = ReportJournalPath();
  std::string bytes;
  if (!ReadJournal(file, &bytes))
    return;
  // A header that does not parse was torn as the first entry was written with it: that entry's
  // file was not touched yet.
  if (const auto journal = TReportJournal::Parse(bytes);
      journal.has_value() && IsPending(journal->ReportName())) {
    std::string failed;
    if (const WinError e = RestoreEntries(journal->Entries(), &failed))
      throw IoError(static_cast<std::int32_t>(e), failed);
  }
  Platform& platform = ActivePlatform();
  const WinError removed = platform.Remove(file);
  if (removed != winerr::kSuccess && removed != winerr::kFileNotFound)
    throw IoError(static_cast<std::int32_t>(removed), file);
  const std::string folder = FolderOf(file);
  if (const WinError e = platform.FlushFolder(folder))
    throw IoError(static_cast<std::int32_t>(e), folder);
}

void RecoverAtStartUp() {
  TRunLock lock;
  const WinError error = lock.Take();
  if (error == winerr::kPathNotFound || error == winerr::kSharingViolation)
    return;
  if (error != winerr::kSuccess)
    throw IoError(static_cast<std::int32_t>(error), RunLockPath());
  RecoverReports();
}

}  // namespace ern
