#include "sorting/output_pool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "files/cp1251.h"
#include "files/texts.h"
#include "sorting/journal_restore.h"
#include "sorting/report_scan.h"
#include "sorting/sort_keys.h"

namespace ern {

namespace {

std::uint32_t random_state = 0;

bool IsDeviceName(std::string_view base) {
  static constexpr std::string_view kDevices[] = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  // Windows ignores trailing spaces of a device name: "NUL .rpt" is the device too.
  while (!base.empty() && base.back() == ' ')
    base.remove_suffix(1);
  for (std::string_view device : kDevices) {
    if (cp1251::EqualNoCase(base, device))
      return true;
  }
  return false;
}

// Whether a slot's name and a key name one file (equal without regard to case). Every record
// line compares its key with the names of the slots in use; names of one length differ mostly
// in digits (dates, hundreds), which have no case. So the first differing byte is found a word
// at a time, and letter by letter comparing starts only there: a digit rejects at once.
bool SameFile(std::string_view name, std::string_view key) {
  const std::size_t size = name.size();
  if (size != key.size())
    return false;
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, name.data() + i, sizeof a);
    std::memcpy(&b, key.data() + i, sizeof b);
    if (a != b) {
      const std::uint64_t differ = a ^ b;
      i += static_cast<std::size_t>(std::endian::native == std::endian::little
                                        ? std::countr_zero(differ)
                                        : std::countl_zero(differ)) /
           8;
      break;
    }
  }
  while (i < size && name[i] == key[i])
    ++i;
  if (i == size)
    return true;
  // No letter stands below "A": two different bytes of which one is below it are no case pair.
  if (static_cast<unsigned char>(name[i]) < 'A' || static_cast<unsigned char>(key[i]) < 'A')
    return false;
  return cp1251::EqualNoCase(name.substr(i), key.substr(i));
}

}  // namespace

std::uint32_t DrawRandom(std::uint32_t bound) {
  random_state = random_state * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(random_state) * bound) >> 32);
}

std::uint32_t RandomState() {
  return random_state;
}

void SetRandomState(std::uint32_t state) {
  random_state = state;
}

std::string OutputPath(std::string_view key) {
  std::string path("ОТЧЕТЫ\\Новые\\"_w);
  path.append(key);
  path.append(".rpt");
  return path;
}

namespace {

// The code a key that cannot name its output file ends the run with; 0 for a plain name.
WinError KeyNameError(std::string_view key) {
  // The bytes no file name may hold: the control bytes and \ / : * ? < > | ".
  static constexpr auto kRefused = [] {
    std::array<bool, 256> refused{};
    for (int c = 0; c < 32; ++c)
      refused[static_cast<std::size_t>(c)] = true;
    for (unsigned char c : std::string_view("\\/:*?<>|\""))
      refused[c] = true;
    return refused;
  }();
  if (key.empty())
    return winerr::kInvalidName;
  for (char c : key) {
    if (kRefused[static_cast<unsigned char>(c)])
      return winerr::kInvalidName;
  }
  if (IsDeviceName(key.substr(0, key.find('.'))))
    return winerr::kInvalidName;
  // A longer path would be cut when it is opened, and name another file.
  static const std::size_t kFrame = OutputPath({}).size();
  if (kFrame + key.size() > LineFile::kMaxPath)
    return winerr::kFilenameTooLong;
  return winerr::kSuccess;
}

}  // namespace

void CheckKeyName(std::string_view key) {
  if (const WinError e = KeyNameError(key))
    throw IoError(e, OutputPath(key));
}

TOutputPool::TOutputPool(const TMainState& state, TRunLog& log, TReportJournal* journal)
    : log_(log), journal_(journal), search_(state) {}

TOutputPool::TKeyFile* TOutputPool::Find(std::string_view key) {
  cp1251::UpperCaseInto(key, &folded_);
  return FindFolded();
}

TOutputPool::TKeyFile* TOutputPool::FindFolded() {
  const auto it = files_.find(folded_);
  return it == files_.end() ? nullptr : it->second.get();
}

TOutputPool::TKeyFile& TOutputPool::Make(std::string_view key) {
  cp1251::UpperCaseInto(key, &folded_);
  std::unique_ptr<TKeyFile>& file = files_[folded_];
  if (file == nullptr)
    file = std::make_unique<TKeyFile>();
  return *file;
}

void TOutputPool::Start() {
  for (FilesRec& slot : OutFiles)
    slot.Name.clear();
  slot_files_.fill(nullptr);
  OutCount = 0;
  // Half of what the system lets the process hold open beyond what the rest of a run may need.
  constexpr std::size_t kReserve = 128;
  const std::size_t most = ActivePlatform().MostOpenFiles();
  most_set_aside_ = std::min(kMostSetAside, most > kReserve ? (most - kReserve) / 2 : 0);
  BeginReport();
}

void TOutputPool::BeginReport(const TReportReading* reading) {
  touched_.fill(false);
  open_slots_taken_ = false;
  read_ahead_ = false;
  ++report_;
  recorded_.clear();
  met_.clear();
  met_keys_.clear();
  lines_routed_ = 0;
  reading_ = reading;
}

void TOutputPool::Touch(int index) {
  const auto i = static_cast<std::size_t>(index);
  if (touched_[i])
    return;
  if (journal_ != nullptr) {
    TakeOpenSlots(index);
    // A slot open for writing holds the file of its key; one about to be opened holds none.
    const bool held = OutFiles[i].File.GetState() == LineFile::State::Writing;
    Record(*slot_files_[i], OutFiles[i].Name, held ? index : -1, false);
  }
  touched_[i] = true;
}

namespace {

// A hash of bytes, eight at a time: tells a line that the read-ahead met from another line at
// the same place (the report cannot change while the run holds it, so they differ only where
// something is badly wrong), and a key in upper case from the names of most slots.
std::uint64_t HashOf(std::string_view line) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = kMix ^ line.size();
  const auto add = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
    hash ^= hash >> 31;
  };
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= line.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, line.data() + at, sizeof word);
    add(word);
  }
  if (at < line.size()) {
    std::uint64_t rest = 0;
    std::memcpy(&rest, line.data() + at, line.size() - at);
    add(rest);
  }
  return hash;
}

// The tail of an entry whose last block holds no end mark: only its last `buffered` bytes, those
// that may not have reached the disk (journal_format.h).
void KeepOnly(std::string* tail, std::size_t buffered) {
  if (tail->size() > buffered)
    tail->erase(0, tail->size() - buffered);
}

}  // namespace

LineFile* TOutputPool::HeldFile(TKeyFile& file, int held) {
  if (held >= 0)
    return &OutFiles[static_cast<std::size_t>(held)].File;
  if (file.Aside.GetState() == LineFile::State::Writing)
    return &file.Aside;
  for (int i = 0; i < OutCount; ++i) {
    LineFile& in_slot = OutFiles[static_cast<std::size_t>(i)].File;
    if (slot_files_[static_cast<std::size_t>(i)] == &file &&
        in_slot.GetState() == LineFile::State::Writing)
      return &in_slot;
  }
  return nullptr;
}

bool TOutputPool::Record(TKeyFile& file, std::string_view key, int held, bool may_fail) {
  if (file.Entry == report_)
    return true;
  std::string path = OutputPath(key);
  std::optional<TJournalEntry> entry;
  file.Path.assign(path);
  if (const LineFile* open = HeldFile(file, held)) {
    // The file as the pool holds it: what the reports before this one left in it, on disk and
    // in its buffer alike.
    if (std::optional<LineFile::Ending> known = open->KnownEnd();
        known.has_value() && known->LastBlock.has_value()) {
      entry = TJournalEntry{std::move(path), true, known->Size, std::move(*known->LastBlock)};
      if (known->MarkFree)
        KeepOnly(&entry->OldTail, open->Buffered().size());
    } else {
      // Where it does not know its last bytes: what the disk holds, and the buffer after it.
      try {
        entry = InspectFile(path);
      } catch (const IoError&) {
        if (may_fail)
          return false;
        throw;
      }
      const std::string_view buffered = open->Buffered();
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
  file.Entry = report_;
  recorded_.push_back(&file);
  return true;
}

void TOutputPool::TakeOpenSlots(int except) {
  if (open_slots_taken_)
    return;
  open_slots_taken_ = true;
  for (int k = 0; k < OutCount; ++k) {
    const auto j = static_cast<std::size_t>(k);
    // A file that cannot be looked at raises when its own slot is touched.
    if (k != except && OutFiles[j].File.GetState() == LineFile::State::Writing &&
        Record(*slot_files_[j], OutFiles[j].Name, k, true))
      touched_[j] = true;
  }
}

void TOutputPool::TakeEntriesAhead() {
  read_ahead_ = true;
  TakeOpenSlots(-1);
  std::string key;
  std::size_t taken = 0;
  TReportScan::EachLine(*reading_, [&](std::string_view line) {
    if (!IsRecordLine(line))
      return true;
    search_.SortKeyInto(line, &key);
    TKeyFile* file = Find(key);
    const std::uint64_t key_hash = HashOf(folded_);
    // A key that cannot name a file, or a file that cannot be looked at, ends the run when the
    // line itself comes to be routed, as without reading ahead.
    if (file == nullptr && !KeyNameError(key))
      file = &Make(key);
    if (met_.size() < kMostLinesMet) {
      met_.push_back({HashOf(line), key_hash, met_keys_.size(), key.size(), file});
      met_keys_ += key;
    }
    // Most keys come back many times in a report: each is looked at once.
    if (file == nullptr || file->Ahead == report_)
      return true;
    file->Ahead = report_;
    if (file->Entry != report_ && Record(*file, key, -1, true))
      ++taken;
    return taken < kMostEntriesAhead;
  });
}

void TOutputPool::RouteRecord(std::string_view line) {
  // A line the read-ahead met has its key and its file already, where it is the very line.
  const TLineMet* met = nullptr;
  if (lines_routed_ < met_.size() && met_[lines_routed_].Hash == HashOf(line))
    met = &met_[lines_routed_];
  ++lines_routed_;
  const auto write_to_slot = [&](int i) {
    if (!touched_[static_cast<std::size_t>(i)])
      Touch(i);
    BeforeChange();
    OutFiles[static_cast<std::size_t>(i)].File.WriteLine(line, TFailure::Raise);
  };
  std::uint64_t key_hash = 0;
  if (met != nullptr) {
    key_.assign(met_keys_, met->KeyAt, met->KeySize);
    key_hash = met->KeyHash;
  } else {
    search_.SortKeyInto(line, &key_);
    // Most lines come in the very spelling of their slot's name, and no two slots name one file.
    for (int i = 0; i < OutCount; ++i) {
      if (OutFiles[static_cast<std::size_t>(i)].Name == key_) {
        write_to_slot(i);
        return;
      }
    }
    cp1251::UpperCaseInto(key_, &folded_);
    key_hash = HashOf(folded_);
  }
  const std::string& key = key_;
  // Names that differ only in case are one file: comparing byte for byte would open it twice.
  // The hash of a slot's name in upper case rules out nearly every slot at once.
  for (int i = 0; i < OutCount; ++i) {
    if (slot_hashes_[static_cast<std::size_t>(i)] == key_hash &&
        SameFile(OutFiles[static_cast<std::size_t>(i)].Name, key)) {
      write_to_slot(i);
      return;
    }
  }
  TKeyFile* file = met != nullptr ? met->File : FindFolded();
  if (file == nullptr) {
    CheckKeyName(key);
    file = &Make(key);
  }

  if (OutCount < kSlots) {
    OpenSlot(OutCount, key, key_hash, *file, line);
    LogSlot("Создан "_w, OutCount, key);
    ++OutCount;
    return;
  }
  if (!read_ahead_ && journal_ != nullptr && reading_ != nullptr)
    TakeEntriesAhead();
  const auto r = static_cast<int>(DrawRandom(kReplaceable));
  BeforeChange();
  Release(r);
  OpenSlot(r, key, key_hash, *file, line);
  LogSlot("Заменен "_w, r, key);
}

void TOutputPool::LogSlot(std::string_view what, int index, const std::string& key) {
  log_line_.assign(what);
  log_line_ += std::to_string(index);
  log_line_ += ": ";
  log_line_ += key;
  log_.Append(log_line_);
}

void TOutputPool::OpenSlot(int index, const std::string& key, std::uint64_t key_hash,
                           TKeyFile& file, std::string_view line) {
  FilesRec& slot = OutFiles[static_cast<std::size_t>(index)];
  slot.Name = key;
  slot_files_[static_cast<std::size_t>(index)] = &file;
  slot_hashes_[static_cast<std::size_t>(index)] = key_hash;
  touched_[static_cast<std::size_t>(index)] = false;
  Touch(index);
  BeforeChange();
  if (file.Aside.GetState() == LineFile::State::Writing) {
    slot.File = std::move(file.Aside);
    --set_aside_;
  } else {
    const std::string path = OutputPath(key);
    std::int32_t status = Open(slot.File, path, file);
    if (status == IoCode(winerr::kTooManyOpenFiles) && set_aside_ > 0) {
      // The system gives no more open files: those set aside make room, and fewer are kept.
      most_set_aside_ = set_aside_ / 2;
      CloseSetAside();
      Open(slot.File, path, file);
    }
  }
  // A file that did not open makes this write fail with "file not open".
  slot.File.WriteLine(line, TFailure::Raise);
}

std::int32_t TOutputPool::Open(LineFile& line_file, const std::string& path, TKeyFile& file) {
  if (file.Left.has_value()) {
    line_file.OpenAppend(path, TFailure::Status, *file.Left);
    file.Left.reset();
  } else if (journal_ != nullptr && file.Entry == report_ && !file.Existed) {
    // Missing when the report began, and not made by this run since (it would have an ending):
    // the open for appending would only find it missing.
    line_file.OpenNew(path, TFailure::Status);
  } else {
    line_file.OpenAppend(path, TFailure::Status);
  }
  std::int32_t status = IoStatus();
  if (status == winerr::kFileNotFound || status == winerr::kPathNotFound) {
    line_file.OpenNew(path, TFailure::Status);
    status = IoStatus();
  }
  return status;
}

void TOutputPool::Release(int index) {
  LineFile& replaced = OutFiles[static_cast<std::size_t>(index)].File;
  TKeyFile& file = *slot_files_[static_cast<std::size_t>(index)];
  if (replaced.GetState() == LineFile::State::Writing && set_aside_ < most_set_aside_) {
    file.Aside = std::move(replaced);
    ++set_aside_;
    return;
  }
  CloseHolding(replaced, file);
  if (replaced.LastEnding().has_value())
    file.Left = *replaced.LastEnding();
}

void TOutputPool::CloseHolding(LineFile& line_file, const TKeyFile& file) {
  // Bytes that no entry of this report covers are those of a report before it.
  const bool earlier = file.Entry != report_ && !line_file.Buffered().empty();
  try {
    line_file.CloseFile(TFailure::Raise);
  } catch (const IoError&) {
    if (earlier)
      earlier_bytes_lost_ = true;
    throw;
  }
}

void TOutputPool::CloseSetAside() {
  std::exception_ptr first;
  for (auto& [folded, kept] : files_) {
    TKeyFile& file = *kept;
    if (file.Aside.GetState() != LineFile::State::Writing)
      continue;
    try {
      CloseHolding(file.Aside, file);
    } catch (...) {
      if (!first)
        first = std::current_exception();
      // A close whose hand-over failed leaves the file open: it goes without its bytes.
      file.Aside.Abandon();
      continue;
    }
    if (file.Aside.LastEnding().has_value())
      file.Left = *file.Aside.LastEnding();
  }
  set_aside_ = 0;
  if (first)
    std::rethrow_exception(first);
}

void TOutputPool::FinishReport() {
  if (journal_ == nullptr || journal_->Entries().empty())
    return;
  BeforeChange();
  for (TKeyFile* file : recorded_) {
    if (!file->InBatch) {
      file->InBatch = true;
      batch_.push_back(file);
    }
  }
}

void TOutputPool::MakeBatchDurable() {
  if (batch_.empty())
    return;
  std::vector<TPlatform::Handle> held;
  std::vector<std::string> closed;
  // The files the run holds go by their handles; each is then done with.
  for (int i = 0; i < OutCount; ++i) {
    FilesRec& slot = OutFiles[static_cast<std::size_t>(i)];
    TKeyFile* file = slot_files_[static_cast<std::size_t>(i)];
    if (slot.File.GetState() != LineFile::State::Writing || file == nullptr || !file->InBatch)
      continue;
    slot.File.Flush(TFailure::Raise);
    held.push_back(slot.File.WritingHandle());
    file->InBatch = false;
  }
  for (TKeyFile* file : batch_) {
    if (!file->InBatch)
      continue;
    if (file->Aside.GetState() == LineFile::State::Writing) {
      file->Aside.Flush(TFailure::Raise);
      held.push_back(file->Aside.WritingHandle());
    } else {
      // Closed since a report of the batch touched it: its slot was replaced.
      closed.push_back(file->Path);
    }
    file->InBatch = false;
  }
  batch_.clear();
  if (const WinError e = ActivePlatform().FlushFiles(held, closed))
    throw IoError(e, std::string("ОТЧЕТЫ\\Новые"_w));
}

void TOutputPool::End() {
  for (FilesRec& slot : OutFiles) {
    if (!slot.Name.empty())
      slot.File.CloseFile(TFailure::Raise);
  }
  CloseSetAside();
}

bool TOutputPool::CloseQuietly() {
  // Buffered bytes may reach their files only where the entries of those files are durable;
  // otherwise the files this report has entries for are let go without them (the report is taken
  // back either way, and the tails of its entries hold what the reports before it had buffered).
  bool entries_durable = true;
  try {
    BeforeChange();
  } catch (...) {
    entries_durable = false;
  }
  bool kept = !earlier_bytes_lost_;
  const auto close = [&](LineFile& line_file, const TKeyFile* file) {
    const bool this_report = file != nullptr && file->Entry == report_;
    if (!entries_durable && this_report) {
      line_file.Abandon();
      return;
    }
    const bool earlier = !this_report && !line_file.Buffered().empty();
    // A close whose hand-over fails leaves the file open with an empty buffer: the second one
    // releases it.
    for (int attempt = 0; attempt < 2 && line_file.GetState() != LineFile::State::Closed;
         ++attempt) {
      IoStatus();
      line_file.CloseFile(TFailure::Status);
      if (IoStatus() != 0 && earlier)
        kept = false;
    }
  };
  for (std::size_t i = 0; i < OutFiles.size(); ++i)
    close(OutFiles[i].File, slot_files_[i]);
  for (auto& [folded, file] : files_) {
    if (file->Aside.GetState() != LineFile::State::Closed)
      close(file->Aside, file.get());
  }
  set_aside_ = 0;
  IoStatus();
  return kept;
}

}  // namespace ern
