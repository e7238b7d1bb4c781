/*
 * Turns the journal of a batch into sealed text lines and reads such text back. Every line builder
 * writes its fields with spaces between them and ends with Seal, which sums the line's bytes, the
 * last space included; the parsers take the same fields in the same order through one Reader and
 * end with Sealed over the same span. The header has to be read first, because it gives the
 * version and batch number that the checks of all later lines need. A parser that fails leaves the
 * Reader wherever it stopped, so ParseJournal ends at the first bad line and keeps what it had
 * gathered.
 */
#include "sorting/journal_format.h"

#include <algorithm>
#include <charconv>

namespace ern {

namespace {

constexpr std::string_view kMagic = "ERN-JOURNAL ";
constexpr std::string_view kReportTag = "R ";
constexpr std::string_view kEntryTag = "F ";
constexpr std::string_view kContentTag = "D ";
constexpr int kThirdVersion = 3;

// FNV-1a over the batch number and the line: the checksum of the third version.
std::uint32_t ThirdVersionSum(std::uint64_t batch, std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  const auto mix = [&](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  // The batch goes in ahead of the line, lowest byte first by shifting, so the sum is the same
  // whatever the machine's byte order.
  for (int shift = 0; shift < 64; shift += 8)
    mix(static_cast<unsigned char>(batch >> shift));
  for (const char c : bytes)
    mix(static_cast<unsigned char>(c));
  return hash;
}

// Enough to tell a torn, damaged or foreign line from a whole one of this batch.
std::uint32_t CheckSum(int version, std::uint64_t batch, std::string_view bytes) {
  return version == kThirdVersion ? ThirdVersionSum(batch, bytes) : LineChecksum(batch, bytes);
}

void AppendNumber(std::string* out, std::uint64_t value, int base = 10) {
  // Room enough for base 10: the largest 64-bit value takes 20 digits.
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

// Fixed width, leading zeros kept, highest digit first: 0x2a with 8 digits starts at shift 28 and
// gives "0000002a". Bits above the width are dropped.
void AppendHex(std::string* out, std::uint64_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out->push_back(kHex[(value >> shift) & 15]);
}

// Ends a line with the check sum of everything since start.
void Seal(std::string* out, std::size_t start, int version, std::uint64_t batch) {
  // The sum is computed before AppendHex grows the string, so the view into *out is still valid
  // while it is read.
  AppendHex(out, CheckSum(version, batch, std::string_view(*out).substr(start)), 8);
  out->push_back('\n');
}

void AppendEntryLine(std::string* out, int version, std::uint64_t batch,
                     const TJournalEntry& entry) {
  // The string may already hold earlier lines; the sum must begin at this one, as the parser takes
  // it from the line's own start.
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
  Seal(out, start, version, batch);
}

// A cursor over bytes it does not own, which must outlive it. pos_ never passes the end, so the
// subtractions from size() below cannot wrap. A single step that fails leaves pos_ alone, but
// Field and Sealed are made of several and may have moved it.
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
    // Requires a digit at once, which refuses a sign or an empty number and keeps the end from
    // being read. A value beyond 64 bits, such as 18446744073709551616, fails in from_chars.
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
    // from_chars stops quietly at the first character that is no hex digit: "12 45678" would give
    // 0x12, so the end is compared too.
    if (result.ec != std::errc() || result.ptr != first + digits)
      return false;
    pos_ += digits;
    return true;
  }
  bool Text(std::size_t size, std::string_view* value) {
    if (bytes_.size() - pos_ < size)
      return false;
    *value = bytes_.substr(pos_, size);
    pos_ += size;
    return true;
  }
  bool Field(std::string* value) {
    std::uint64_t size = 0;
    std::string_view text;
    // The length is compared as 64 bits before it is narrowed: with a 32-bit size_t, 4294967301
    // would otherwise turn into 5 and pass.
    if (!Number(&size) || !Literal(":") || size > bytes_.size() - pos_ ||
        !Text(static_cast<std::size_t>(size), &text))
      return false;
    value->assign(text);
    return true;
  }
  // The check sum of the line that began at start, and its line end.
  bool Sealed(std::size_t start, int version, std::uint64_t batch) {
    const std::size_t sum_at = pos_;
    std::uint64_t sum = 0;
    if (!Hex(&sum, 8))
      return false;
    if (sum != CheckSum(version, batch, bytes_.substr(start, sum_at - start)))
      return false;
    // A line torn just before its line end fails here although its sum is right.
    return Literal("\n");
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

bool ParseEntry(Reader* in, int version, std::uint64_t batch, TJournalEntry* entry) {
  const std::size_t start = in->Position();
  std::uint64_t existed = 0;
  if (!in->Literal(kEntryTag) || !in->Number(&existed) || existed > 1 || !in->Literal(" ") ||
      !in->Number(&entry->OldSize) || !in->Literal(" ") || !in->Field(&entry->Path) ||
      !in->Literal(" ") || !in->Field(&entry->OldTail) || !in->Literal(" ") ||
      !in->Sealed(start, version, batch))
    return false;
  // A matching sum does not make the values possible, so they are checked as well. RestoreEntry
  // subtracts the tail's length from OldSize: a tail of 60 bytes with an old size of 50 would wrap
  // to a huge offset.
  entry->Existed = existed == 1;
  if (entry->Existed)
    return entry->OldTail.size() <=
           std::min<std::uint64_t>(TJournalEntry::kTailSize, entry->OldSize);
  return entry->OldSize == 0 && entry->OldTail.empty();
}

// Fills the report's name and identity only; its entries and content come from the lines that
// follow. On failure the report may be half filled, and the caller drops it.
bool ParseReport(Reader* in, int version, std::uint64_t batch, TJournalReport* report) {
  const std::size_t start = in->Position();
  TReportIdentity& identity = report->Identity;
  return in->Literal(kReportTag) && in->Field(&report->Name) && in->Literal(" ") &&
         in->Number(&identity.File.Volume) && in->Literal(" ") &&
         in->Number(&identity.File.Index) && in->Literal(" ") && in->Number(&identity.Size) &&
         in->Literal(" ") && in->Sealed(start, version, batch);
}

bool ParseContent(Reader* in, std::uint64_t batch, TReportContent* content) {
  const std::size_t start = in->Position();
  std::string_view hash;
  return in->Literal(kContentTag) && in->Number(&content->Size) && in->Literal(" ") &&
         in->Number(&content->Read.Bytes) && in->Literal(" ") &&
         in->Text(content->Read.Hash.size() * 2, &hash) && content->Read.HashFromHex(hash) &&
         in->Literal(" ") && in->Sealed(start, TJournal::kVersion, batch);
}

}  // namespace

std::string JournalHeader(std::uint64_t batch, int version) {
  std::string out(kMagic);
  AppendNumber(&out, static_cast<std::uint64_t>(version));
  out.push_back(' ');
  AppendHex(&out, batch, 16);
  out.push_back(' ');
  Seal(&out, 0, version, batch);
  return out;
}

std::string JournalReportLine(std::uint64_t batch, std::string_view report_name,
                              const TReportIdentity& identity, int version) {
  std::string out(kReportTag);
  AppendField(&out, report_name);
  out.push_back(' ');
  // The order must stay that of ParseReport: volume, index, size.
  for (const std::uint64_t n : {identity.File.Volume, identity.File.Index, identity.Size}) {
    AppendNumber(&out, n);
    out.push_back(' ');
  }
  Seal(&out, 0, version, batch);
  return out;
}

std::string JournalEntryLine(std::uint64_t batch, const TJournalEntry& entry, int version) {
  std::string out;
  AppendEntryLine(&out, version, batch, entry);
  return out;
}

void AppendJournalEntryLine(std::string* out, std::uint64_t batch, const TJournalEntry& entry) {
  AppendEntryLine(out, TJournal::kVersion, batch, entry);
}

std::string JournalContentLine(std::uint64_t batch, const TReportContent& content) {
  std::string out(kContentTag);
  AppendNumber(&out, content.Size);
  out.push_back(' ');
  AppendNumber(&out, content.Read.Bytes);
  out.push_back(' ');
  out += content.Read.HashHex();
  out.push_back(' ');
  Seal(&out, 0, TJournal::kVersion, batch);
  return out;
}

std::string JournalBytes(std::uint64_t batch, const TJournal& journal) {
  const int version = journal.Version;
  std::string out = JournalHeader(batch, version);
  for (const TJournalReport& report : journal.Reports) {
    out += JournalReportLine(batch, report.Name, report.Identity, version);
    for (const TJournalEntry& entry : report.Entries)
      AppendEntryLine(&out, version, batch, entry);
    // The third version has no line for content, so a journal written that way reads back without
    // it.
    if (report.Content.has_value() && version != kThirdVersion)
      out += JournalContentLine(batch, *report.Content);
  }
  return out;
}

std::optional<TJournal> ParseJournal(std::string_view bytes, bool* whole) {
  Reader in(bytes);
  TJournal journal;
  std::uint64_t version = 0;
  std::uint64_t batch = 0;
  const bool header = in.Literal(kMagic) && in.Number(&version) &&
                      (version == kThirdVersion || version == TJournal::kVersion) &&
                      in.Literal(" ") && in.Hex(&batch, 16) && in.Literal(" ") &&
                      in.Sealed(0, static_cast<int>(version), batch);
  if (!header) {
    if (whole != nullptr)
      *whole = false;
    return std::nullopt;
  }
  journal.Version = static_cast<int>(version);
  const bool fourth = journal.Version == TJournal::kVersion;
  bool sound = true;
  // Ends for certain: a sound line moves the reader forward, and a bad one stops the loop. A
  // header alone gives a whole journal with no reports.
  while (sound && !in.Done()) {
    if (in.Next(kReportTag)) {
      TJournalReport report;
      sound = ParseReport(&in, journal.Version, batch, &report);
      if (sound)
        journal.Reports.push_back(std::move(report));
    } else if (fourth && in.Next(kContentTag)) {
      // What the report held once read, after its entries: one line, for the report before it.
      TReportContent content;
      // The emptiness test comes first because back() needs a report; a second content line for
      // the same report is refused.
      sound = !journal.Reports.empty() && !journal.Reports.back().Content.has_value() &&
              ParseContent(&in, batch, &content);
      if (sound)
        journal.Reports.back().Content = content;
    } else {
      // An entry belongs to the report before it, until its content is known; one before any
      // report is damage.
      TJournalEntry entry;
      sound = !journal.Reports.empty() && !journal.Reports.back().Content.has_value() &&
              ParseEntry(&in, journal.Version, batch, &entry);
      if (sound)
        journal.Reports.back().Entries.push_back(std::move(entry));
    }
  }
  if (whole != nullptr)
    *whole = sound;
  return journal;
}

}  // namespace ern
