#include "sorting/output_pool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/cp1251.h"
#include "files/texts.h"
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
  if (OutputPath(key).size() > LineFile::kMaxPath)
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

void TOutputPool::Start() {
  for (FilesRec& slot : OutFiles)
    slot.Name.clear();
  OutCount = 0;
  // Half of what the system lets the process hold open beyond what the rest of a run may need.
  constexpr std::size_t kReserve = 128;
  const std::size_t most = ActivePlatform().MostOpenFiles();
  most_set_aside_ = std::min(kMostSetAside, most > kReserve ? (most - kReserve) / 2 : 0);
  BeginReport();
}

void TOutputPool::BeginReport(std::string_view report_path) {
  touched_.fill(false);
  open_slots_taken_ = false;
  read_ahead_ = false;
  report_path_.assign(report_path);
}

void TOutputPool::Touch(int index, std::string_view path) {
  const auto i = static_cast<std::size_t>(index);
  if (touched_[i])
    return;
  if (journal_ != nullptr) {
    if (!open_slots_taken_) {
      open_slots_taken_ = true;
      for (int k = 0; k < OutCount; ++k) {
        const auto j = static_cast<std::size_t>(k);
        // A file that cannot be looked at raises when its own slot is touched.
        if (j != i && OutFiles[j].File.GetState() == LineFile::State::Writing &&
            Record(OutputPath(OutFiles[j].Name), k, true))
          touched_[j] = true;
      }
    }
    // A slot open for writing holds the file of its key; one about to be opened holds none.
    const bool held = OutFiles[i].File.GetState() == LineFile::State::Writing;
    Record(std::string(path), held ? index : -1, false);
  }
  touched_[i] = true;
}

bool TOutputPool::Record(const std::string& path, int held, bool may_fail) {
  if (journal_->Has(path))
    return true;
  std::optional<LineFile::Ending> known;
  const std::string folded = held >= 0 ? std::string() : cp1251::UpperCase(path);
  if (held >= 0) {
    known = OutFiles[static_cast<std::size_t>(held)].File.KnownEnd();
  } else if (const auto aside = set_aside_.find(folded); aside != set_aside_.end()) {
    known = aside->second.KnownEnd();
  } else if (const auto left = endings_.find(folded); left != endings_.end()) {
    // As the pool left it: the same size now (one look at the file, not a read of it).
    std::uint64_t size = 0;
    TFileIdentity identity;
    if (left->second.LastBlock.has_value() &&
        ActivePlatform().Identify(path, &identity, &size) == winerr::kSuccess &&
        size == left->second.Size)
      known = left->second;
  }
  if (known.has_value() && known->LastBlock.has_value()) {
    journal_->RecordKnown(TJournalEntry{path, true, known->Size, *known->LastBlock});
    return true;
  }
  if (!may_fail) {
    journal_->Record(path);
    return true;
  }
  return journal_->TryRecord(path);
}

void TOutputPool::TakeEntriesAhead() {
  read_ahead_ = true;
  std::string key;
  std::size_t taken = 0;
  // Most keys come back many times in a report: each is looked at once.
  std::unordered_set<std::string> seen;
  TReportScan::EachLine(report_path_, [&](std::string_view line) {
    if (!IsRecordLine(line))
      return true;
    search_.SortKeyInto(line, &key);
    if (!seen.insert(key).second)
      return true;
    // A key that cannot name a file, or a file that cannot be looked at, ends the run when the
    // line itself comes to be routed, as without reading ahead.
    if (KeyNameError(key))
      return true;
    const std::string path = OutputPath(key);
    if (!journal_->Has(path) && Record(path, -1, true))
      ++taken;
    return taken < kMostEntriesAhead;
  });
}

void TOutputPool::RouteRecord(std::string_view line) {
  search_.SortKeyInto(line, &key_);
  const std::string& key = key_;
  // Names that differ only in case are one file: comparing byte for byte would open it twice.
  for (int i = 0; i < OutCount; ++i) {
    FilesRec& slot = OutFiles[static_cast<std::size_t>(i)];
    if (SameFile(slot.Name, key)) {
      // The path is made only for the first line of the report in this slot.
      if (!touched_[static_cast<std::size_t>(i)])
        Touch(i, OutputPath(slot.Name));
      BeforeChange();
      slot.File.WriteLine(line, TFailure::Raise);
      return;
    }
  }
  CheckKeyName(key);

  if (OutCount < kSlots) {
    OpenSlot(OutCount, key, line);
    std::string entry("Создан "_w);
    entry += std::to_string(OutCount) + ": " + key;
    log_.Append(entry);
    ++OutCount;
    return;
  }
  if (!read_ahead_ && journal_ != nullptr && !report_path_.empty())
    TakeEntriesAhead();
  const auto r = static_cast<int>(DrawRandom(kReplaceable));
  BeforeChange();
  Release(OutFiles[static_cast<std::size_t>(r)].File);
  OpenSlot(r, key, line);
  std::string entry("Заменен "_w);
  entry += std::to_string(r) + ": " + key;
  log_.Append(entry);
}

void TOutputPool::OpenSlot(int index, const std::string& key, std::string_view line) {
  FilesRec& slot = OutFiles[static_cast<std::size_t>(index)];
  slot.Name = key;
  const std::string path = OutputPath(key);
  touched_[static_cast<std::size_t>(index)] = false;
  Touch(index, path);
  BeforeChange();
  const std::string folded = cp1251::UpperCase(path);
  if (const auto aside = set_aside_.find(folded); aside != set_aside_.end()) {
    slot.File = std::move(aside->second);
    set_aside_.erase(aside);
  } else {
    std::int32_t status = Open(slot.File, path, folded);
    if (status == IoCode(winerr::kTooManyOpenFiles) && !set_aside_.empty()) {
      // The system gives no more open files: those set aside make room, and fewer are kept.
      most_set_aside_ = set_aside_.size() / 2;
      CloseSetAside();
      Open(slot.File, path, folded);
    }
  }
  // A file that did not open makes this write fail with "file not open".
  slot.File.WriteLine(line, TFailure::Raise);
}

std::int32_t TOutputPool::Open(LineFile& file, const std::string& path, const std::string& folded) {
  const auto left = endings_.find(folded);
  const TJournalEntry* entry = journal_ != nullptr ? journal_->Find(path) : nullptr;
  if (left != endings_.end()) {
    file.OpenAppend(path, TFailure::Status, left->second);
    endings_.erase(left);
  } else if (entry != nullptr && !entry->Existed) {
    // Missing when the report began, and not made by this run since (it would have an ending):
    // the open for appending would only find it missing.
    file.OpenNew(path, TFailure::Status);
  } else {
    file.OpenAppend(path, TFailure::Status);
  }
  std::int32_t status = IoStatus();
  if (status == winerr::kFileNotFound || status == winerr::kPathNotFound) {
    file.OpenNew(path, TFailure::Status);
    status = IoStatus();
  }
  return status;
}

void TOutputPool::Release(LineFile& replaced) {
  if (replaced.GetState() == LineFile::State::Writing && set_aside_.size() < most_set_aside_) {
    std::string folded = cp1251::UpperCase(replaced.Path());
    set_aside_.insert_or_assign(std::move(folded), std::move(replaced));
    return;
  }
  replaced.CloseFile(TFailure::Raise);
  if (replaced.LastEnding().has_value())
    endings_[cp1251::UpperCase(replaced.Path())] = *replaced.LastEnding();
}

void TOutputPool::CloseSetAside() {
  std::exception_ptr first;
  for (auto& [folded, file] : set_aside_) {
    try {
      file.CloseFile(TFailure::Raise);
    } catch (...) {
      if (!first)
        first = std::current_exception();
      continue;
    }
    if (file.LastEnding().has_value())
      endings_[folded] = *file.LastEnding();
  }
  set_aside_.clear();
  if (first)
    std::rethrow_exception(first);
}

void TOutputPool::FinishReport() {
  if (journal_ == nullptr || journal_->Entries().empty())
    return;
  BeforeChange();
  for (int i = 0; i < OutCount; ++i) {
    FilesRec& slot = OutFiles[static_cast<std::size_t>(i)];
    if (touched_[static_cast<std::size_t>(i)] && slot.File.GetState() == LineFile::State::Writing)
      slot.File.Flush(TFailure::Raise);
  }
  // Only files that this report wrote hold buffered bytes.
  for (auto& [folded, file] : set_aside_)
    file.Flush(TFailure::Raise);
  for (const TJournalEntry& entry : journal_->Entries())
    batch_files_.emplace(cp1251::UpperCase(entry.Path), entry.Path);
}

void TOutputPool::MakeBatchDurable() {
  if (batch_files_.empty())
    return;
  std::vector<TPlatform::Handle> held;
  for (int i = 0; i < OutCount; ++i) {
    FilesRec& slot = OutFiles[static_cast<std::size_t>(i)];
    if (slot.File.GetState() != LineFile::State::Writing)
      continue;
    const auto file = batch_files_.find(cp1251::UpperCase(slot.File.Path()));
    if (file == batch_files_.end())
      continue;
    slot.File.Flush(TFailure::Raise);
    held.push_back(slot.File.WritingHandle());
    batch_files_.erase(file);
  }
  for (auto& [folded, file] : set_aside_) {
    const auto changed = batch_files_.find(folded);
    if (changed == batch_files_.end())
      continue;
    file.Flush(TFailure::Raise);
    held.push_back(file.WritingHandle());
    batch_files_.erase(changed);
  }
  // The files closed since a report of the batch touched them: their slots were replaced.
  std::vector<std::string> closed;
  closed.reserve(batch_files_.size());
  for (const auto& [upper, path] : batch_files_)
    closed.push_back(path);
  if (const WinError e = ActivePlatform().FlushFiles(held, closed))
    throw IoError(e, std::string("ОТЧЕТЫ\\Новые"_w));
  batch_files_.clear();
}

void TOutputPool::End() {
  for (FilesRec& slot : OutFiles) {
    if (!slot.Name.empty())
      slot.File.CloseFile(TFailure::Raise);
  }
  CloseSetAside();
}

void TOutputPool::CloseQuietly() {
  // Buffered bytes may reach their files only where the entries of those files are durable;
  // otherwise the files are let go without them (the report is taken back either way).
  bool entries_durable = true;
  try {
    BeforeChange();
  } catch (...) {
    entries_durable = false;
  }
  const auto close = [entries_durable](LineFile& file) {
    if (!entries_durable) {
      file.Abandon();
      return;
    }
    // A close whose hand-over fails leaves the file open with an empty buffer: the second one
    // releases it.
    for (int attempt = 0; attempt < 2 && file.GetState() != LineFile::State::Closed; ++attempt)
      file.CloseFile(TFailure::Status);
  };
  for (FilesRec& slot : OutFiles)
    close(slot.File);
  for (auto& [folded, file] : set_aside_)
    close(file);
  set_aside_.clear();
  IoStatus();
}

}  // namespace ern
