#include "sorting/journal_restore.h"

#include <algorithm>

#include "files/folders.h"

namespace ern {

namespace {

bool SameState(const TJournalEntry& a, const TJournalEntry& b) {
  return a.Existed == b.Existed && a.OldSize == b.OldSize && a.OldTail == b.OldTail;
}

WinError RestoreEntry(const TJournalEntry& entry, bool* changed) {
  Platform& platform = ActivePlatform();
  TJournalEntry now;
  const WinError inspected = InspectFile(entry.Path, &now);
  if (inspected == winerr::kSuccess && SameState(now, entry))
    return winerr::kSuccess;

  if (!entry.Existed) {
    const WinError removed = platform.Remove(entry.Path);
    if (removed == winerr::kFileNotFound || removed == winerr::kPathNotFound)
      return winerr::kSuccess;
    if (removed != winerr::kSuccess)
      return removed;
    *changed = true;
    // The removal is durable before the journal that asked for it can go.
    return platform.FlushFolder(FolderOf(entry.Path));
  }
  // The file that existed is gone: its content cannot come back from the tail alone.
  if (inspected == winerr::kSuccess && !now.Existed)
    return winerr::kFileNotFound;

  Platform::Handle handle = 0;
  WinError error =
      platform.Open(entry.Path, FileAccess::Write, FileCreation::OpenExisting, &handle);
  if (error != winerr::kSuccess)
    return error;
  *changed = true;
  const std::uint64_t base = entry.OldSize - entry.OldTail.size();
  std::uint64_t size = 0;
  error = platform.Size(handle, &size);
  // Appending never shortens a file before its last 128 bytes; where it is shorter, bytes in
  // front of the tail are lost, and writing the tail would leave a gap.
  if (error == winerr::kSuccess && size < base)
    error = winerr::kGenFailure;
  // The tail goes over the bytes that stand there (no new space needed where the file has
  // grown), then the file is cut at its old size.
  if (error == winerr::kSuccess)
    error = platform.Seek(handle, base);
  if (error == winerr::kSuccess && !entry.OldTail.empty())
    error = platform.Write(handle, entry.OldTail.data(),
                           static_cast<std::uint32_t>(entry.OldTail.size()));
  if (error == winerr::kSuccess)
    error = platform.Truncate(handle);
  // Durable before the journal that asked for it can go.
  if (error == winerr::kSuccess)
    error = platform.Flush(handle);
  const WinError closed = platform.Close(handle);
  return error != winerr::kSuccess ? error : closed;
}

}  // namespace

WinError InspectFile(const std::string& path, TJournalEntry* entry) {
  Platform& platform = ActivePlatform();
  *entry = TJournalEntry{};
  entry->Path = path;
  Platform::Handle handle = 0;
  WinError error = platform.Open(path, FileAccess::Inspect, FileCreation::OpenExisting, &handle);
  if (error == winerr::kFileNotFound || error == winerr::kPathNotFound)
    return winerr::kSuccess;
  if (error != winerr::kSuccess)
    return error;

  std::uint64_t size = 0;
  error = platform.Size(handle, &size);
  const std::uint64_t base = size - std::min<std::uint64_t>(TJournalEntry::kTailSize, size);
  if (error == winerr::kSuccess)
    error = platform.Seek(handle, base);
  std::string tail(static_cast<std::size_t>(size - base), '\0');
  std::size_t got = 0;
  while (error == winerr::kSuccess && got < tail.size()) {
    std::uint32_t count = 0;
    error = platform.Read(handle, tail.data() + got, static_cast<std::uint32_t>(tail.size() - got),
                          &count);
    if (count == 0)
      break;
    got += count;
  }
  // The bytes are read; a failed release of a handle that only looked changes nothing.
  platform.Close(handle);
  if (error != winerr::kSuccess)
    return error;
  tail.resize(got);
  entry->Existed = true;
  entry->OldSize = base + got;
  entry->OldTail = std::move(tail);
  return winerr::kSuccess;
}

WinError RestoreEntries(const std::vector<TJournalEntry>& entries, std::string* failed_path,
                        bool* changed) {
  WinError first = winerr::kSuccess;
  bool any = false;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const WinError error = RestoreEntry(*it, &any);
    if (first == winerr::kSuccess && error != winerr::kSuccess) {
      first = error;
      if (failed_path != nullptr)
        *failed_path = it->Path;
    }
  }
  if (changed != nullptr)
    *changed = any;
  return first;
}

}  // namespace ern
