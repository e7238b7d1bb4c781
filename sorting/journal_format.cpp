#include "sorting/journal_format.h"

#include <algorithm>
#include <charconv>

namespace ern {

namespace {

constexpr std::string_view kMagic = "ERN-JOURNAL 3 ";
constexpr std::string_view kMagicSecondVersion = "ERN-JOURNAL 2 ";
constexpr std::string_view kMagicFirstVersion = "ERN-JOURNAL 1 ";
constexpr std::string_view kReportTag = "R ";
constexpr std::string_view kEntryTag = "F ";

// FNV-1a over the batch number and the line: enough to tell a torn, damaged or foreign line
// from a whole one of this batch. The first version's lines have no batch.
std::uint32_t CheckSum(std::optional<std::uint64_t> batch, std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  const auto mix = [&](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  if (batch.has_value()) {
    for (int shift = 0; shift < 64; shift += 8)
      mix(static_cast<unsigned char>(*batch >> shift));
  }
  for (const char c : bytes)
    mix(static_cast<unsigned char>(c));
  return hash;
}

void AppendNumber(std::string* out, std::uint64_t value, int base = 10) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, base);
  out->append(digits, result.ptr);
}

// A length-prefixed field: any bytes, line ends included.
void AppendField(std::string* out, std::string_view bytes) {
  AppendNumber(out, bytes.size());
  out->push_back(':');
  out->append(bytes);
}

void AppendHex(std::string* out, std::uint64_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out->push_back(kHex[(value >> shift) & 15]);
}

// Ends a line with the check sum of everything since start.
void Seal(std::string* out, std::size_t start, std::optional<std::uint64_t> batch) {
  AppendHex(out, CheckSum(batch, std::string_view(*out).substr(start)), 8);
  out->push_back('\n');
}

void AppendEntryLine(std::string* out, std::optional<std::uint64_t> batch,
                     const TJournalEntry& entry) {
  const std::size_t start = out->size();
  out->append(kEntryTag);
  out->push_back(entry.Existed ? '1' : '0');
  out->push_back(' ');
  AppendNumber(out, entry.OldSize);
  out->push_back(' ');
  AppendField(out, entry.Path);
  out->push_back(' ');
  AppendField(out, entry.OldTail);
  out->push_back(' ');
  Seal(out, start, batch);
}

std::string EntryLine(std::optional<std::uint64_t> batch, const TJournalEntry& entry) {
  std::string out;
  AppendEntryLine(&out, batch, entry);
  return out;
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t Position() const { return pos_; }
  bool Done() const { return pos_ == bytes_.size(); }
  bool Next(std::string_view text) const { return bytes_.substr(pos_, text.size()) == text; }

  bool Literal(std::string_view text) {
    if (!Next(text))
      return false;
    pos_ += text.size();
    return true;
  }
  bool Number(std::uint64_t* value) {
    const char* first = bytes_.data() + pos_;
    const char* last = bytes_.data() + bytes_.size();
    if (first == last || *first < '0' || *first > '9')
      return false;
    const auto result = std::from_chars(first, last, *value);
    if (result.ec != std::errc())
      return false;
    pos_ += static_cast<std::size_t>(result.ptr - first);
    return true;
  }
  bool Hex(std::uint64_t* value, std::size_t digits) {
    if (bytes_.size() - pos_ < digits)
      return false;
    const char* first = bytes_.data() + pos_;
    const auto result = std::from_chars(first, first + digits, *value, 16);
    if (result.ec != std::errc() || result.ptr != first + digits)
      return false;
    pos_ += digits;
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
  bool Sealed(std::size_t start, std::optional<std::uint64_t> batch) {
    const std::size_t sum_at = pos_;
    std::uint64_t sum = 0;
    if (!Hex(&sum, 8))
      return false;
    if (sum != CheckSum(batch, bytes_.substr(start, sum_at - start)))
      return false;
    return Literal("\n");
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// short_tails: the third version, whose tails may be shorter than the last min(128, size) bytes.
bool ParseEntry(Reader* in, std::optional<std::uint64_t> batch, bool short_tails,
                TJournalEntry* entry) {
  const std::size_t start = in->Position();
  std::uint64_t existed = 0;
  if (!in->Literal(kEntryTag) || !in->Number(&existed) || existed > 1 || !in->Literal(" ") ||
      !in->Number(&entry->OldSize) || !in->Literal(" ") || !in->Field(&entry->Path) ||
      !in->Literal(" ") || !in->Field(&entry->OldTail) || !in->Literal(" ") ||
      !in->Sealed(start, batch))
    return false;
  entry->Existed = existed == 1;
  const std::uint64_t tail = std::min<std::uint64_t>(TJournalEntry::kTailSize, entry->OldSize);
  if (entry->Existed)
    return short_tails ? entry->OldTail.size() <= tail : entry->OldTail.size() == tail;
  return entry->OldSize == 0 && entry->OldTail.empty();
}

bool ParseReport(Reader* in, std::uint64_t batch, TJournalReport* report) {
  const std::size_t start = in->Position();
  TReportIdentity identity;
  if (!in->Literal(kReportTag) || !in->Field(&report->Name) || !in->Literal(" ") ||
      !in->Number(&identity.File.Volume) || !in->Literal(" ") ||
      !in->Number(&identity.File.Index) || !in->Literal(" ") || !in->Number(&identity.Size) ||
      !in->Literal(" ") || !in->Sealed(start, batch))
    return false;
  report->Identity = identity;
  return true;
}

}  // namespace

std::string JournalHeader(std::uint64_t batch, int version) {
  std::string out(version == 2 ? kMagicSecondVersion : kMagic);
  AppendHex(&out, batch, 16);
  out.push_back(' ');
  Seal(&out, 0, batch);
  return out;
}

std::string JournalReportLine(std::uint64_t batch, std::string_view report_name,
                              const TReportIdentity& identity) {
  std::string out(kReportTag);
  AppendField(&out, report_name);
  out.push_back(' ');
  for (const std::uint64_t n : {identity.File.Volume, identity.File.Index, identity.Size}) {
    AppendNumber(&out, n);
    out.push_back(' ');
  }
  Seal(&out, 0, batch);
  return out;
}

std::string JournalEntryLine(std::uint64_t batch, const TJournalEntry& entry) {
  return EntryLine(batch, entry);
}

void AppendJournalEntryLine(std::string* out, std::uint64_t batch, const TJournalEntry& entry) {
  AppendEntryLine(out, batch, entry);
}

std::string JournalBytes(std::uint64_t batch, const std::vector<TJournalReport>& reports) {
  std::string out = JournalHeader(batch);
  for (const TJournalReport& report : reports) {
    out += JournalReportLine(batch, report.Name, report.Identity.value_or(TReportIdentity{}));
    for (const TJournalEntry& entry : report.Entries)
      out += EntryLine(batch, entry);
  }
  return out;
}

std::string FirstVersionJournal(std::string_view report_name,
                                const std::vector<TJournalEntry>& entries) {
  std::string out(kMagicFirstVersion);
  AppendField(&out, report_name);
  out.push_back(' ');
  Seal(&out, 0, std::nullopt);
  for (const TJournalEntry& entry : entries)
    out += EntryLine(std::nullopt, entry);
  return out;
}

std::optional<std::vector<TJournalReport>> ParseJournal(std::string_view bytes, bool* whole) {
  Reader in(bytes);
  std::vector<TJournalReport> reports;
  std::optional<std::uint64_t> batch;
  bool header = false;
  const bool short_tails = in.Literal(kMagic);
  if (short_tails || in.Literal(kMagicSecondVersion)) {
    std::uint64_t number = 0;
    header = in.Hex(&number, 16) && in.Literal(" ") && in.Sealed(0, number);
    batch = number;
  } else if (in.Literal(kMagicFirstVersion)) {
    TJournalReport report;
    header = in.Field(&report.Name) && in.Literal(" ") && in.Sealed(0, std::nullopt);
    reports.push_back(std::move(report));
  }
  if (!header) {
    if (whole != nullptr)
      *whole = false;
    return std::nullopt;
  }
  bool sound = true;
  while (sound && !in.Done()) {
    if (batch.has_value() && in.Next(kReportTag)) {
      TJournalReport report;
      sound = ParseReport(&in, *batch, &report);
      if (sound)
        reports.push_back(std::move(report));
      continue;
    }
    TJournalEntry entry;
    // An entry belongs to the report before it; one before any report is damage.
    sound = !reports.empty() && ParseEntry(&in, batch, short_tails, &entry);
    if (sound)
      reports.back().Entries.push_back(std::move(entry));
  }
  if (whole != nullptr)
    *whole = sound;
  return reports;
}

}  // namespace ern
