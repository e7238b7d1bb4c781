// The output file pool: every record line is appended to "ОТЧЕТЫ\Новые\" + key + ".rpt",
// through 21 slots; once all slots are in use, a slot chosen at random (DrawRandom with bound 20:
// slot 20 is never replaced) goes to the new key. A slot bound to a key appends "Создан " or
// "Заменен ", its index, ": " and the key to the run log once the key's first line is written.
//
// The pool is the slot policy; the rest is done by its parts, one job each:
//   TOutputFiles   (output_files.h)   the files of the run by key: opened, set aside, closed;
//   TReportEntries (report_entries.h) the journal entries of the report under way;
//   TReadAhead     (read_ahead.h)     the report read ahead, its entries taken ahead of need;
//   TBatchFiles    (batch_files.h)    the files of the batch, made durable together;
//   CheckKeyName   (key_name.h)       whether a key can name its file;
//   DrawRandom     (pseudo_random.h)  the generator that chooses the slot to replace.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/line_file.h"
#include "files/run_log.h"
#include "sorting/batch_files.h"
#include "sorting/key_file.h"
#include "sorting/main_state.h"
#include "sorting/output_files.h"
#include "sorting/read_ahead.h"
#include "sorting/report_entries.h"
#include "sorting/report_journal.h"
#include "sorting/report_scan.h"
#include "sorting/sort_keys.h"
// What the pool's users reach through it: the generator (SetRandomState) and the output path of a
// key.
#include "sorting/key_name.h"
#include "sorting/pseudo_random.h"

namespace ern {

// One slot: the key it is bound to (empty while free) and that key's output file.
struct FilesRec {
  std::string Name;
  LineFile File;
};

class TOutputPool {
 public:
  static constexpr int kSlots = 21;
  // Slot 20 is never replaced: the draw picks one of 0..19.
  static constexpr std::uint32_t kReplaceable = 20;

  // journal may be null: then nothing is recorded before files are changed.
  TOutputPool(const TMainState& state, TRunLog& log, TReportJournal* journal);

  // All slots free; no file is opened.
  void Start();
  // A new report begins: every file it touches is recorded in the journal first. The report as it
  // is being read lets the pool take the entries of the report's files ahead of need (see
  // RouteRecord); it outlives the report.
  void BeginReport(const TReportReading* reading = nullptr);
  // Files the line under its SortKey. Keys that differ only in letter case name one file and
  // share one slot. A key that cannot name a file raises IoError (CheckKeyName, with the output
  // path) before anything is opened, closed or drawn.
  void RouteRecord(std::string_view line);
  // The report is read to its end: its entries are durable, and the files it recorded belong to
  // the batch. Raises IoError.
  void FinishReport();
  // The batch of reports is about to be archived: every file its reports changed is made
  // durable, in one platform call (TPlatform::FlushFiles). Raises IoError.
  void MakeBatchDurable(std::span<const TPlatform::Handle> along = {});
  // Closes every slot in use, in index order, raising on the first failure; then every file set
  // aside.
  void End();
  // The error path: closes every open slot and every file set aside, whatever fails; leaves no
  // status pending. False where bytes of a report before the one under way may not have reached
  // their files (a hand-over failed where no entry of this report covers them): then the reports
  // of the batch cannot be archived, and the batch is taken back whole.
  bool CloseQuietly();

  std::array<FilesRec, kSlots> OutFiles;
  int OutCount = 0;

 private:
  // Binds the slot to the key and its file, takes the file's entry, gives the slot the file
  // (TOutputFiles::Bring) and writes the line. key_hash: the hash of the key in upper case.
  void OpenSlot(int index, const std::string& key, std::uint64_t key_hash, TKeyFile& file,
                std::string_view line);
  // Takes the entry of the slot's file once per report, before its first change. The first file
  // of a report brings the files of every slot already open with it: they are the likeliest to be
  // touched next, and one sync covers them all.
  void Touch(int index);
  // Takes the entries of the files of the open slots (but the slot except), once per report.
  void TakeOpenSlots(int except);
  // Reads the report ahead and takes the entries of the open slots' files and of every file its
  // record lines go to: at the report's first replacement, so that one sync covers them.
  void TakeEntriesAhead();
  // The LineFile through which the pool holds the file open outside the slot being bound: set
  // aside, or in a slot; null where it holds none.
  const LineFile* HeldFile(const TKeyFile& file) const;
  // Appends what + index + ": " + key to the run log ("Создан ", "Заменен ").
  void LogSlot(std::string_view what, int index, const std::string& key);

  TRunLog& log_;
  TReportEntries entries_;
  TOutputFiles files_;
  TReadAhead ahead_;
  TBatchFiles batch_;
  std::array<TKeyFile*, kSlots> slot_files_{};       // the file of each slot in use
  std::array<std::uint64_t, kSlots> slot_hashes_{};  // the hash of each slot's name in upper case
  std::array<bool, kSlots> touched_{};  // the slots whose files have their entries in the report
  bool open_slots_taken_ = false;       // the files of the open slots have their entries
  // The keys of the run's lines: the register does not change while a pool is in use.
  TKeySearch search_;
  std::string key_;       // the key of the line being routed; its memory serves every line
  std::string log_line_;  // the log line of a slot made or replaced; its memory serves every one
};

}  // namespace ern
