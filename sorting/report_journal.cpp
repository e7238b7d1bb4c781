#include "sorting/report_journal.h"

#include <algorithm>
#include <charconv>

#include "files/cp1251.h"
#include "files/io_error.h"
#include "files/texts.h"

namespace ern {

namespace {

// Version 1 named the report only; version 2 adds its identity and size.
constexpr std::string_view kMagicNameOnly = "ERN-JOURNAL 1 ";
constexpr std::string_view kMagic = "ERN-JOURNAL 2 ";
constexpr std::string_view kEntryTag = "F ";

// FNV-1a: enough to tell a torn or damaged line from a whole one.
std::uint32_t CheckSum(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

void AppendNumber(std::string* out, std::uint64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, result.ptr);
}

// A length-prefixed field: any bytes, line ends included.
void AppendField(std::string* out, std::string_view bytes) {
  AppendNumber(out, bytes.size());
  out->push_back(':');
  out->append(bytes);
}

// Ends a line with the check sum of everything since start.
void Seal(std::string* out, std::size_t start) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::uint32_t sum = CheckSum(std::string_view(*out).substr(start));
  for (int shift = 28; shift >= 0; shift -= 4)
    out->push_back(kHex[(sum >> shift) & 15]);
  out->push_back('\n');
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t Position() const { return pos_; }
  bool Done() const { return pos_ == bytes_.size(); }

  bool Literal(std::string_view text) {
    if (bytes_.substr(pos_, text.size()) != text)
      return false;
    pos_ += text.size();
    return true;
  }
  bool Number(std::uint64_t* value) {
    const char* first = bytes_.data() + pos_;
    const char* last = bytes_.data() + bytes_.size();
    if (first == last || *first < '0' || *first > '9')
      return false;
    auto result = std::from_chars(first, last, *value);
    if (result.ec != std::errc())
      return false;
    pos_ += static_cast<std::size_t>(result.ptr - first);
    return true;
  }
  bool Field(std::string* value) {
    std::uint64_t size = 0;
    if (!Number(&size) || !Literal(":") || size > bytes_.size() - pos_)
      return false;
    value->assign(bytes_.substr(pos_, static_cast<std::size_t>(size)));
    pos_ += static_cast<std::size_t>(size);
    return true;
  }
  // The check sum of the line that began at start, and its line end.
  bool Sealed(std::size_t start) {
    if (bytes_.size() - pos_ < 9)
      return false;
    std::uint32_t sum = 0;
    auto result = std::from_chars(bytes_.data() + pos_, bytes_.data() + pos_ + 8, sum, 16);
    if (result.ec != std::errc() || result.ptr != bytes_.data() + pos_ + 8)
      return false;
    if (sum != CheckSum(bytes_.substr(start, pos_ - start)))
      return false;
    pos_ += 8;
    return Literal("\n");
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

bool ParseEntry(Reader* in, TJournalEntry* entry) {
  const std::size_t start = in->Position();
  std::uint64_t existed = 0;
  if (!in->Literal(kEntryTag) || !in->Number(&existed) || existed > 1 || !in->Literal(" ") ||
      !in->Number(&entry->OldSize) || !in->Literal(" ") || !in->Field(&entry->Path) ||
      !in->Literal(" ") || !in->Field(&entry->OldTail) || !in->Literal(" ") || !in->Sealed(start))
    return false;
  entry->Existed = existed == 1;
  const std::uint64_t tail = std::min<std::uint64_t>(TReportJournal::kTailSize, entry->OldSize);
  if (entry->Existed)
    return entry->OldTail.size() == tail;
  return entry->OldSize == 0 && entry->OldTail.empty();
}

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
  const std::uint64_t base = size - std::min<std::uint64_t>(TReportJournal::kTailSize, size);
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

WinError IdentifyReport(const std::string& path, TReportIdentity* identity) {
  return ActivePlatform().Identify(path, &identity->File, &identity->Size);
}

std::string ReportJournalPath() {
  return std::string("ОТЧЕТЫ\\.journal"_w);
}

std::string FoldedPath(std::string_view path) {
  std::string folded(path);
  for (char& c : folded)
    c = cp1251::ToUpper(c);
  return folded;
}

std::string FolderOf(std::string_view path) {
  const std::size_t cut = path.find_last_of('\\');
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

WinError SyncFile(const std::string& path) {
  Platform& platform = ActivePlatform();
  Platform::Handle handle = 0;
  const WinError opened =
      platform.Open(path, FileAccess::Write, FileCreation::OpenExisting, &handle);
  if (opened == winerr::kFileNotFound || opened == winerr::kPathNotFound)
    return winerr::kSuccess;
  if (opened != winerr::kSuccess)
    return opened;
  const WinError flushed = platform.Flush(handle);
  const WinError closed = platform.Close(handle);
  return flushed != winerr::kSuccess ? flushed : closed;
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

void TReportJournal::Begin(std::string_view report_name,
                           const std::optional<TReportIdentity>& identity) {
  report_name_.assign(report_name);
  identity_ = identity;
  entries_.clear();
  recorded_.clear();
}

const TJournalEntry* TReportJournal::Find(std::string_view path) const {
  const auto it = recorded_.find(FoldedPath(path));
  return it == recorded_.end() ? nullptr : &entries_[it->second];
}

void TReportJournal::Record(std::string_view path) {
  if (const WinError error = TryRecord(path))
    throw IoError(static_cast<std::int32_t>(error), std::string(path));
}

WinError TReportJournal::TryRecord(std::string_view path) {
  std::string folded = FoldedPath(path);
  if (recorded_.count(folded) != 0)
    return winerr::kSuccess;
  TJournalEntry entry;
  if (const WinError error = InspectFile(std::string(path), &entry))
    return error;
  if (file_ != nullptr) {
    std::string bytes = file_->OnDisk() ? std::string() : SerialiseHeader(report_name_, identity_);
    bytes += SerialiseEntry(entry);
    file_->Append(bytes);
  }
  recorded_.emplace(std::move(folded), entries_.size());
  entries_.push_back(std::move(entry));
  return winerr::kSuccess;
}

void TReportJournal::Commit() {
  if (file_ != nullptr)
    file_->Commit();
}

void TReportJournal::Clear() {
  report_name_.clear();
  identity_.reset();
  entries_.clear();
  recorded_.clear();
}

void TReportJournal::Remove() {
  if (file_ != nullptr)
    file_->Remove(false);
}

void TReportJournal::Release() {
  if (file_ != nullptr)
    file_->Release();
}

WinError TReportJournal::TakeBack() {
  const WinError error = RestoreEntries(entries_);
  entries_.clear();
  recorded_.clear();
  if (file_ == nullptr)
    return error;
  if (error != winerr::kSuccess) {
    file_->Release();
    return error;
  }
  try {
    file_->Remove(true);
  } catch (const IoError& e) {
    file_->Release();
    return static_cast<WinError>(e.Code());
  }
  return winerr::kSuccess;
}

std::string TReportJournal::SerialiseHeader(std::string_view report_name,
                                            const std::optional<TReportIdentity>& identity) {
  std::string out(identity.has_value() ? kMagic : kMagicNameOnly);
  AppendField(&out, report_name);
  out.push_back(' ');
  if (identity.has_value()) {
    for (const std::uint64_t n : {identity->File.Volume, identity->File.Index, identity->Size}) {
      AppendNumber(&out, n);
      out.push_back(' ');
    }
  }
  Seal(&out, 0);
  return out;
}

std::string TReportJournal::SerialiseEntry(const TJournalEntry& entry) {
  std::string out(kEntryTag);
  out.push_back(entry.Existed ? '1' : '0');
  out.push_back(' ');
  AppendNumber(&out, entry.OldSize);
  out.push_back(' ');
  AppendField(&out, entry.Path);
  out.push_back(' ');
  AppendField(&out, entry.OldTail);
  out.push_back(' ');
  Seal(&out, 0);
  return out;
}

std::string TReportJournal::Serialise() const {
  std::string out = SerialiseHeader(report_name_, identity_);
  for (const TJournalEntry& entry : entries_)
    out += SerialiseEntry(entry);
  return out;
}

std::optional<TReportJournal> TReportJournal::Parse(std::string_view bytes, bool* whole) {
  Reader in(bytes);
  TReportJournal journal;
  const bool with_identity = in.Literal(kMagic);
  bool header = (with_identity || in.Literal(kMagicNameOnly)) && in.Field(&journal.report_name_) &&
                in.Literal(" ");
  if (header && with_identity) {
    TReportIdentity identity;
    header = in.Number(&identity.File.Volume) && in.Literal(" ") &&
             in.Number(&identity.File.Index) && in.Literal(" ") && in.Number(&identity.Size) &&
             in.Literal(" ");
    journal.identity_ = identity;
  }
  if (!header || !in.Sealed(0)) {
    if (whole != nullptr)
      *whole = false;
    return std::nullopt;
  }
  bool sound = true;
  while (sound && !in.Done()) {
    TJournalEntry entry;
    sound = ParseEntry(&in, &entry);
    if (sound)
      journal.entries_.push_back(std::move(entry));
  }
  if (whole != nullptr)
    *whole = sound;
  return journal;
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
