// The output files of a run, one record per key (TKeyFile), found by the key in upper case: keys
// that differ only in case name one file.
//
// A slot's file whose slot goes to another key is set aside, still open with its buffer, rather
// than handed over and closed at once: with thousands of keys nearly every line replaces a slot,
// and closing and reopening the same files again and again was most of a run's cost. When its key
// comes back the file returns to a slot as it was. A file set aside keeps its buffered bytes from
// report to report, as a slot's file does (TReportEntries says why that loses nothing); the batch
// hands them over and makes them durable (TBatchFiles), the end of the run closes every file set
// aside, and the error path lets them go (LetGo). At most kMostSetAside files are set aside, and
// at most half of those the platform lets the process hold open (TPlatform::MostOpenFiles);
// beyond that, and where the system gives no more open files, a replaced file is closed at once,
// and how it was left (LineFile::Ending) lets it be reopened without its last block being read
// again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "files/cp1251.h"
#include "files/line_file.h"
#include "sorting/key_file.h"
#include "sorting/report_entries.h"

namespace ern {

class TOutputFiles {
 public:
  static constexpr std::size_t kMostSetAside = 4096;

  // entries tells which files the report under way has entries for: those entries hold the bytes
  // the files still buffer, so those bytes are no earlier report's.
  explicit TOutputFiles(const TReportEntries& entries) : entries_(entries) {}

  // A run begins: how many files may be set aside.
  void Start();

  // The key in upper case, as the look-ups below take it: Folded().
  void Fold(std::string_view key) { cp1251::UpperCaseInto(key, &folded_); }
  const std::string& Folded() const { return folded_; }
  // The key's file; null where the key has not come in this run.
  TKeyFile* Find(std::string_view key) {
    Fold(key);
    return FindFolded();
  }
  // The same for the key already in Folded().
  TKeyFile* FindFolded() {
    const auto it = files_.find(folded_);
    return it == files_.end() ? nullptr : it->second.get();
  }
  // The key's file, made where it is new; the key can name a file (CheckKeyName).
  TKeyFile& Make(std::string_view key);

  // Gives the key's file to the LineFile of a slot: back as it was where it is set aside,
  // otherwise opened for appending (created where it is missing; where the report found it
  // missing, created at once) in status mode. Where the system gives no more open files, those
  // set aside make room and fewer are set aside from then on. An open that fails leaves slot_file
  // closed and no status pending: the slot's first write then fails with "file not open".
  // Raises where closing those set aside fails.
  void Bring(LineFile& slot_file, std::string_view key, TKeyFile& file);
  // Takes the file off the LineFile of a slot that goes to another key: sets it aside while there
  // is room, otherwise closes it in raising mode, keeping how it was left.
  void PutAway(LineFile& slot_file, TKeyFile& file);
  // Closes every file set aside, keeping how each was left (at the end of the run). Tries all,
  // then raises the first failure; a file whose close failed is let go without its bytes.
  void CloseSetAside();
  // Whether a close that failed (PutAway, CloseSetAside) took bytes of a report before the one
  // under way with it: bytes that no entry of this report holds.
  bool EarlierBytesLost() const { return earlier_bytes_lost_; }

  // The error path: lets line_file go, a file of the pool (file: its record, null where it has
  // none), whatever fails, and leaves no status pending. Where the entries of the report under
  // way are not durable, a file that has one is let go without its buffered bytes (the report is
  // taken back either way, and its entry's tail holds those bytes); any other file is closed
  // (twice where the hand-over fails). False where bytes of a report before this one may not
  // have reached their file.
  bool LetGo(LineFile& line_file, const TKeyFile* file, bool entries_durable);
  // LetGo of every file set aside.
  bool LetGoSetAside(bool entries_durable);

 private:
  // Opens the file into line_file in status mode; gives the status of the open and leaves none
  // pending.
  std::int32_t Open(LineFile& line_file, const std::string& path, TKeyFile& file);
  // CloseFile in raising mode of a file the pool holds, noting where bytes of a report before
  // the one under way are lost with it.
  void CloseHolding(LineFile& line_file, const TKeyFile& file);

  const TReportEntries& entries_;
  // Every file of the run, by its key in upper case. Each lives apart from the table, so that a
  // look-up walks small entries (a replacement looks up a key at nearly every line).
  std::unordered_map<std::string, std::unique_ptr<TKeyFile>> files_;
  std::string folded_;  // the key being looked up, in upper case; its memory serves every key
  std::size_t set_aside_ = 0;
  std::size_t most_set_aside_ = kMostSetAside;
  bool earlier_bytes_lost_ = false;
};

}  // namespace ern
