/*
 * Keeps the entries of one report in memory, found by upper-case path, and writes each to the
 * journal file where there is one. BeginBatch comes first, then Begin for each report, its
 * entries, and EndReport or TakeBackReport; EndBatch or Release closes the batch. Header and
 * report lines wait for the first entry, so a report that changes nothing leaves no line.
 */
#include "sorting/report_journal.h"

#include <chrono>
#include <random>

#include "files/cp1251.h"
#include "files/io_error.h"
#include "sorting/journal_restore.h"
#include "sorting/report_content.h"

namespace ern {

std::optional<TReportIdentity> IdentifyReport(const std::string& path) {
  const std::optional<TFileFacts> facts = FactsAt(path);
  if (!facts.has_value())
    return std::nullopt;
  return TReportIdentity{facts->Identity, facts->Size};
}

void TReportJournal::BeginBatch() {
  // A number that no earlier batch is likely to have had: its lines are told from theirs.
  std::random_device device;
  const auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The shift binds before the xor: one draw fills the upper 32 bits, the other the lower.
  batch_ = (static_cast<std::uint64_t>(device()) << 32 ^ device()) ^ now;
  batch_written_ = false;
  report_written_ = false;
  report_name_.clear();
  entries_.clear();
  recorded_.clear();
}

void TReportJournal::Begin(std::string_view report_name, const TReportIdentity& identity) {
  report_name_.assign(report_name);
  identity_ = identity;
  report_written_ = false;
  entries_.clear();
  recorded_.clear();
}

const TJournalEntry* TReportJournal::Find(std::string_view path) const {
  const auto it = recorded_.find(cp1251::UpperCase(path));
  // Points into entries_, so it holds only until the next entry is taken or the report is
  // forgotten.
  return it == recorded_.end() ? nullptr : &entries_[it->second];
}

void TReportJournal::Record(std::string_view path) {
  if (!Has(path))
    RecordKnown(InspectFile(std::string(path)));
}

bool TReportJournal::TryRecord(std::string_view path) {
  if (Has(path))
    return true;
  TJournalEntry entry;
  try {
    entry = InspectFile(std::string(path));
  } catch (const IoError&) {
    return false;
  }
  // Outside the try: a failure to write the entry still raises.
  RecordKnown(std::move(entry));
  return true;
}

void TReportJournal::RecordKnown(TJournalEntry entry) {
  // The index stored is the place the entry gets below. The first entry for a path wins, since a
  // later one would describe a file already changed.
  const auto [at, taken] = recorded_.try_emplace(cp1251::UpperCase(entry.Path), entries_.size());
  if (!taken)
    return;
  try {
    Write(entry);
  } catch (...) {
    // Left in, the index would point past the end of entries_ and Has would report an entry that
    // was not taken.
    recorded_.erase(at);
    throw;
  }
  entries_.push_back(std::move(entry));
}

void TReportJournal::Write(const TJournalEntry& entry) {
  if (file_ == nullptr)
    return;
  line_.clear();
  if (!batch_written_)
    line_ = JournalHeader(batch_);
  if (!report_written_)
    line_ += JournalReportLine(batch_, report_name_, identity_);
  AppendJournalEntryLine(&line_, batch_, entry);
  file_->Append(line_);
  // Set only after the append, so when it raises, the next entry brings the missing first lines
  // again.
  batch_written_ = true;
  report_written_ = true;
}

void TReportJournal::Commit() {
  if (file_ != nullptr)
    file_->Commit();
}

bool TReportJournal::TakeBackReport(bool* put_back) {
  bool restored = true;
  bool changed = false;
  try {
    changed = RestoreEntries(entries_);
  } catch (const IoError&) {
    restored = false;
  }
  if (put_back != nullptr)
    *put_back = changed;
  ForgetReport();
  return restored;
}

void TReportJournal::ForgetReport() {
  report_name_.clear();
  entries_.clear();
  recorded_.clear();
}

void TReportJournal::EndReport(const TReportContent& content) {
  // Without a report line in the file, the content line would have nothing to belong to.
  if (file_ != nullptr && report_written_)
    file_->Append(JournalContentLine(batch_, content));
  ForgetReport();
}

void TReportJournal::EndBatch() {
  ForgetReport();
  if (file_ != nullptr)
    file_->Remove(false);
  batch_written_ = false;
}

void TReportJournal::Release() {
  if (file_ != nullptr)
    file_->Release();
  batch_written_ = false;
}

}  // namespace ern
