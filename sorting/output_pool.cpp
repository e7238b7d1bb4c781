#include "sorting/output_pool.h"

#include <bit>
#include <cstring>
#include <span>

#include "files/cp1251.h"
#include "files/texts.h"
#include "sorting/quick_hash.h"

namespace ern {

namespace {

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

TOutputPool::TOutputPool(const TMainState& state, TRunLog& log, TReportJournal* journal)
    : log_(log), entries_(journal), files_(entries_), search_(state) {}

void TOutputPool::Start() {
  for (FilesRec& slot : OutFiles)
    slot.Name.clear();
  slot_files_.fill(nullptr);
  OutCount = 0;
  files_.Start();
  BeginReport();
}

void TOutputPool::BeginReport(const TReportReading* reading) {
  touched_.fill(false);
  open_slots_taken_ = false;
  entries_.BeginReport();
  ahead_.BeginReport(reading);
}

void TOutputPool::Touch(int index) {
  const auto i = static_cast<std::size_t>(index);
  if (touched_[i])
    return;
  if (entries_.Journaled()) {
    TakeOpenSlots(index);
    TKeyFile& file = *slot_files_[i];
    if (!entries_.Has(file)) {
      // A slot open for writing holds the file of its key; one about to be opened holds none.
      const LineFile& slot_file = OutFiles[i].File;
      entries_.Take(file, OutFiles[i].Name,
                    slot_file.GetState() == LineFile::State::Writing ? &slot_file : HeldFile(file),
                    false);
    }
  }
  touched_[i] = true;
}

const LineFile* TOutputPool::HeldFile(const TKeyFile& file) const {
  if (file.SetAside())
    return &file.Aside;
  for (int i = 0; i < OutCount; ++i) {
    const LineFile& in_slot = OutFiles[static_cast<std::size_t>(i)].File;
    if (slot_files_[static_cast<std::size_t>(i)] == &file &&
        in_slot.GetState() == LineFile::State::Writing)
      return &in_slot;
  }
  return nullptr;
}

void TOutputPool::TakeOpenSlots(int except) {
  if (open_slots_taken_)
    return;
  open_slots_taken_ = true;
  for (int k = 0; k < OutCount; ++k) {
    const auto j = static_cast<std::size_t>(k);
    const LineFile& slot_file = OutFiles[j].File;
    // A file that cannot be looked at raises when its own slot is touched.
    if (k != except && slot_file.GetState() == LineFile::State::Writing &&
        entries_.Take(*slot_files_[j], OutFiles[j].Name, &slot_file, true))
      touched_[j] = true;
  }
}

void TOutputPool::TakeEntriesAhead() {
  TakeOpenSlots(-1);
  ahead_.Read(search_, files_, [this](TKeyFile& file, std::string_view key) {
    return !entries_.Has(file) && entries_.Take(file, key, HeldFile(file), true);
  });
}

void TOutputPool::RouteRecord(std::string_view line) {
  // A line the read-ahead met has its key and its file already, where it is the very line.
  const TReadAhead::TLineMet* met = ahead_.Next(line);
  const auto write_to_slot = [&](int i) {
    if (!touched_[static_cast<std::size_t>(i)])
      Touch(i);
    entries_.Commit();
    OutFiles[static_cast<std::size_t>(i)].File.WriteLine(line, TFailure::Raise);
  };
  std::uint64_t key_hash = 0;
  if (met != nullptr) {
    key_.assign(ahead_.KeyOf(*met));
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
    files_.Fold(key_);
    key_hash = HashOf(files_.Folded());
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
  TKeyFile* file = met != nullptr ? met->File : files_.FindFolded();
  if (file == nullptr) {
    CheckKeyName(key);
    file = &files_.Make(key);
  }

  if (OutCount < kSlots) {
    OpenSlot(OutCount, key, key_hash, *file, line);
    LogSlot("Создан "_w, OutCount, key);
    ++OutCount;
    return;
  }
  if (entries_.Journaled() && ahead_.Due())
    TakeEntriesAhead();
  const auto r = static_cast<int>(DrawRandom(kReplaceable));
  entries_.Commit();
  files_.PutAway(OutFiles[static_cast<std::size_t>(r)].File,
                 *slot_files_[static_cast<std::size_t>(r)]);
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
  entries_.Commit();
  files_.Bring(slot.File, key, file);
  // A file that did not open makes this write fail with "file not open".
  slot.File.WriteLine(line, TFailure::Raise);
}

void TOutputPool::FinishReport() {
  if (!entries_.Any())
    return;
  entries_.Commit();
  batch_.Add(entries_.Files());
}

void TOutputPool::MakeBatchDurable(std::span<const TPlatform::Handle> along) {
  std::array<TBatchFiles::TSlotFile, kSlots> slots{};
  for (int i = 0; i < OutCount; ++i) {
    const auto j = static_cast<std::size_t>(i);
    slots[j] = {&OutFiles[j].File, slot_files_[j]};
  }
  batch_.MakeDurable(std::span(slots).first(static_cast<std::size_t>(OutCount)), along);
}

void TOutputPool::End() {
  for (FilesRec& slot : OutFiles) {
    if (!slot.Name.empty())
      slot.File.CloseFile(TFailure::Raise);
  }
  files_.CloseSetAside();
}

bool TOutputPool::CloseQuietly() {
  // Buffered bytes may reach their files only where the entries of those files are durable;
  // otherwise the files this report has entries for are let go without them (the report is taken
  // back either way, and the tails of its entries hold what the reports before it had buffered).
  bool entries_durable = true;
  try {
    entries_.Commit();
  } catch (...) {
    entries_durable = false;
  }
  bool kept = !files_.EarlierBytesLost();
  for (std::size_t i = 0; i < OutFiles.size(); ++i)
    kept = files_.LetGo(OutFiles[i].File, slot_files_[i], entries_durable) && kept;
  kept = files_.LetGoSetAside(entries_durable) && kept;
  IoStatus();
  return kept;
}

}  // namespace ern
