#include "sorting/journal_restore.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "files/folders.h"
#include "files/io_error.h"
#include "files/platform_file.h"

namespace ern {

namespace {

// now: the file as it is (its whole last block); entry: as it was, its tail perhaps shorter.
bool SameState(const TJournalEntry& now, const TJournalEntry& entry) {
  return now.Existed == entry.Existed && now.OldSize == entry.OldSize &&
         now.OldTail.ends_with(entry.OldTail);
}

[[noreturn]] void Raise(WinError error, const std::string& path) {
  throw IoError(error, path);
}

// Puts one file back; gives whether it had to be changed.
bool RestoreEntry(const TJournalEntry& entry) {
  TPlatform& platform = ActivePlatform();
  std::optional<TJournalEntry> now;
  try {
    now = InspectFile(entry.Path);
  } catch (const IoError&) {
    // Not to be looked at now (held, say): the open for writing below says what stands in the way.
  }
  if (now.has_value() && SameState(*now, entry))
    return false;

  if (!entry.Existed) {
    const WinError removed = platform.Remove(entry.Path);
    if (removed == winerr::kFileNotFound || removed == winerr::kPathNotFound)
      return false;
    if (removed != winerr::kSuccess)
      Raise(removed, entry.Path);
    // The removal is durable before the journal that asked for it can go.
    if (const WinError e = platform.FlushFolder(FolderOf(entry.Path)))
      Raise(e, entry.Path);
    return true;
  }
  // The file that existed is gone: its content cannot come back from the tail alone.
  if (now.has_value() && !now->Existed)
    Raise(winerr::kFileNotFound, entry.Path);

  TPlatformFile file(entry.Path, TFileAccess::Write, TFileCreation::OpenExisting);
  const std::uint64_t base = entry.OldSize - entry.OldTail.size();
  // Appending never shortens a file before its last 128 bytes; where it is shorter, bytes in
  // front of the tail are lost, and writing the tail would leave a gap.
  if (file.Size() < base)
    Raise(winerr::kGenFailure, entry.Path);
  // The tail goes over the bytes that stand there (no new space needed where the file has
  // grown), then the file is cut at its old size, durably before the journal that asked for it
  // can go.
  file.Seek(base);
  file.Write(entry.OldTail);
  file.Truncate();
  file.Flush();
  file.Close();
  return true;
}

}  // namespace

TJournalEntry InspectFile(const std::string& path) {
  TJournalEntry entry;
  entry.Path = path;
  std::optional<TPlatformFile> file = TPlatformFile::OpenExisting(path, TFileAccess::Inspect);
  if (!file.has_value())
    return entry;
  const std::uint64_t size = file->Size();
  const std::uint64_t base = size - std::min<std::uint64_t>(TJournalEntry::kTailSize, size);
  file->Seek(base);
  entry.OldTail = file->ReadToEnd();
  entry.Existed = true;
  entry.OldSize = base + entry.OldTail.size();
  // The bytes are read; a failed release of a handle that only looked changes nothing (the
  // destructor lets it go without looking).
  return entry;
}

namespace {

// A file that grew beyond its old size is cut there first: that gives back the space the changes
// took, so that the tails written next (the bytes an end-mark cut took away, or bytes a report
// before had buffered) find room also on a disk that the run filled. Gives whether it cut.
bool CutGrown(const TJournalEntry& entry) {
  std::optional<TPlatformFile> file = TPlatformFile::OpenExisting(entry.Path, TFileAccess::Write);
  if (!file.has_value() || file->Size() <= entry.OldSize)
    return false;
  file->Seek(entry.OldSize);
  file->Truncate();
  file->Close();
  return true;
}

}  // namespace

bool RestoreEntries(const std::vector<TJournalEntry>& entries) {
  std::exception_ptr first;
  bool changed = false;
  const auto each = [&](auto restore) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      try {
        changed = restore(*it) || changed;
      } catch (const IoError&) {
        if (!first)
          first = std::current_exception();
      }
    }
  };
  // Space first: files the changes made are removed, files they lengthened are cut back; then
  // every file gets its last bytes back, each durably.
  each([](const TJournalEntry& entry) { return !entry.Existed && RestoreEntry(entry); });
  std::vector<bool> cut;
  cut.reserve(entries.size());
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    try {
      cut.push_back(it->Existed && CutGrown(*it));
    } catch (const IoError&) {
      cut.push_back(false);  // the restore below says what stands in the way
    }
  }
  std::size_t at = 0;
  each([&](const TJournalEntry& entry) {
    const bool was_cut = cut[at++];
    if (!entry.Existed)
      return false;
    if (RestoreEntry(entry))
      return true;
    if (was_cut) {
      // Already as recorded once cut: what the cut did must be durable too.
      TPlatformFile file(entry.Path, TFileAccess::Write, TFileCreation::OpenExisting);
      file.Flush();
      file.Close();
    }
    return was_cut;
  });
  if (first)
    std::rethrow_exception(first);
  return changed;
}

}  // namespace ern
