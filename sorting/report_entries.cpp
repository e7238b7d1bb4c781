#include "sorting/report_entries.h"

#include <optional>
#include <string>
#include <utility>

#include "files/io_error.h"
#include "sorting/journal_format.h"
#include "sorting/journal_restore.h"
#include "sorting/key_name.h"

namespace ern {

namespace {

// The tail of an entry whose last block holds no end mark: only its last `buffered` bytes, those
// that may not have reached the disk (journal_format.h).
void KeepOnly(std::string* tail, std::size_t buffered) {
  if (tail->size() > buffered)
    tail->erase(0, tail->size() - buffered);
}

}  // namespace

bool TReportEntries::Take(TKeyFile& file, std::string_view key, const LineFile* held,
                          bool may_fail) {
  if (Has(file))
    return true;
  std::string path = OutputPath(key);
  std::optional<TJournalEntry> entry;
  file.Path.assign(path);
  if (held != nullptr) {
    // The file as the pool holds it: what the reports before this one left in it, on disk and
    // in its buffer alike.
    if (std::optional<LineFile::Ending> known = held->KnownEnd();
        known.has_value() && known->LastBlock.has_value()) {
      entry = TJournalEntry{std::move(path), true, known->Size, std::move(*known->LastBlock)};
      if (known->MarkFree)
        KeepOnly(&entry->OldTail, held->Buffered().size());
    } else {
      // Where it does not know its last bytes: what the disk holds, and the buffer after it.
      try {
        entry = InspectFile(path);
      } catch (const IoError&) {
        if (may_fail)
          return false;
        throw;
      }
      const std::string_view buffered = held->Buffered();
      entry->OldSize += buffered.size();
      entry->OldTail.append(buffered);
      if (entry->OldTail.size() > TJournalEntry::kTailSize)
        entry->OldTail.erase(0, entry->OldTail.size() - TJournalEntry::kTailSize);
      if (entry->OldTail.find(LineFile::kEndMark) == std::string::npos)
        KeepOnly(&entry->OldTail, buffered.size());
    }
  } else if (file.Left.has_value() && file.Left->LastBlock.has_value()) {
    // As the pool left it: the same size now (one look at the file, not a read of it).
    if (TFileFacts facts; ActivePlatform().Identify(path, &facts) == winerr::kSuccess &&
                          facts.Size == file.Left->Size)
      entry = TJournalEntry{path, true, file.Left->Size,
                            file.Left->MarkFree ? std::string() : *file.Left->LastBlock};
  }
  if (entry.has_value()) {
    journal_->RecordKnown(std::move(*entry));
    file.Existed = true;
  } else {
    if (!may_fail)
      journal_->Record(path);
    else if (!journal_->TryRecord(path))
      return false;
    const TJournalEntry* recorded = journal_->Find(path);
    file.Existed = recorded == nullptr || recorded->Existed;
  }
  file.EntryReport = report_;
  taken_.push_back(&file);
  return true;
}

}  // namespace ern
