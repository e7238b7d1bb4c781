// The output file pool: every record line is appended to "ОТЧЕТЫ\Новые\" + key + ".rpt",
// through 21 slots; once all slots are in use, a slot chosen at random is closed and reused.
//
// A replaced slot's file is set aside, still open with its buffer, rather than handed over and
// closed at once: with thousands of keys nearly every line replaces a slot, and closing and
// reopening the same files again and again was most of a run's cost. When its key comes back the
// file returns to a slot as it was. A file set aside or in a slot keeps its buffered bytes from
// report to report (handing them over at the end of each report cost a write for nearly every
// file of a report): the next report's entry takes the file as the pool holds it, its bytes on
// disk and in the buffer, and the buffer holds fewer than the 128 bytes of the entry's tail, so
// putting the tail back puts those bytes back too, whether or not they had reached the disk.
// Everything is handed over and made durable with the batch, and closed at the end of the run
// (or on the error path). At most kMostSetAside files are set aside; beyond that, and where the
// system gives no more open files, a replaced file is closed at once as before.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/line_file.h"
#include "files/run_log.h"
#include "sorting/journal_format.h"
#include "sorting/main_state.h"
#include "sorting/report_journal.h"
#include "sorting/report_scan.h"
#include "sorting/sort_keys.h"

namespace ern {

// One slot: the key it is bound to (empty while free) and that key's output file.
struct FilesRec {
  std::string Name;
  LineFile File;
};

// The process-wide pseudo-random generator of the pool: the state is 0 when the program starts
// and is never reseeded, so successive runs continue one sequence.
// state := state * 134775813 + 1 (mod 2^32); the draw is the upper half of state * bound.
std::uint32_t DrawRandom(std::uint32_t bound);
std::uint32_t RandomState();
// For tests: puts the generator into a known state (0 is the state at program start).
void SetRandomState(std::uint32_t state);

// "ОТЧЕТЫ\Новые\" + key + ".rpt".
std::string OutputPath(std::string_view key);

// Whether a key can name its output file: a plain, non-empty file name inside "ОТЧЕТЫ\Новые\",
// without "\", "/", ":", "*", "?", "<", ">", "|", the double quote or a control byte, whose part
// before the first "." is no device name (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9 in any
// case), and whose path fits into 259 characters. Raises the IoError that the run ends with
// otherwise (kInvalidName, or kFilenameTooLong for a path too long), with the output path.
void CheckKeyName(std::string_view key);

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
  void MakeBatchDurable();
  // Closes every slot in use, in index order, raising on the first failure.
  void End();
  // The error path: closes every open slot and every file set aside, whatever fails; leaves no
  // status pending. False where bytes of a report before the one under way may not have reached
  // their files (a hand-over failed where no entry of this report covers them): then the reports
  // of the batch cannot be archived, and the batch is taken back whole.
  bool CloseQuietly();

  std::array<FilesRec, kSlots> OutFiles;
  int OutCount = 0;

 private:
  // What the pool knows of one output file of the run, found by its key in upper case: keys that
  // differ only in case name one file. Made when the key first comes, kept to the end of the
  // run, so that a replacement looks its file up once instead of folding and hashing its path
  // for every question.
  struct TKeyFile {
    std::string Path;  // the output path, as the key spelt it whose entry was taken last
    LineFile Aside;    // open while the file is set aside
    std::optional<LineFile::Ending> Left;  // how the pool left it when it last closed it
    std::uint64_t Entry = 0;  // the report (numbered by BeginReport) whose entry it has
    bool Existed = false;     // whether the file existed by that entry
    std::uint64_t Ahead = 0;  // the report whose read-ahead looked at it
    bool InBatch = false;     // a report of the batch changed it
  };

  // The key's file; null where the key has not come in this run.
  TKeyFile* Find(std::string_view key);
  // The same for the key already in folded_ (in upper case).
  TKeyFile* FindFolded();
  // The key's file, made where it is new; the key can name a file (CheckKeyName).
  TKeyFile& Make(std::string_view key);
  // Binds the slot to the key and its file, opens the file (appending, creating it where it is
  // missing, or taking it back from those set aside) and writes the line.
  // key_hash: the hash of the key in upper case (HashOf).
  void OpenSlot(int index, const std::string& key, std::uint64_t key_hash, TKeyFile& file,
                std::string_view line);
  // Records the slot's file in the journal once per report, before its first change. The first
  // file of a report brings the files of every slot already open with it: they are the likeliest
  // to be touched next, and one sync covers them all.
  void Touch(int index);
  // Every entry taken so far is durable: the journal's sync, where an entry was taken since the
  // last one. Comes before every call that may change an output file.
  void BeforeChange() {
    if (journal_ != nullptr)
      journal_->Commit();
  }
  // Appends what + index + ": " + key to the run log ("Создан ", "Заменен ").
  void LogSlot(std::string_view what, int index, const std::string& key);
  // Takes the entries of the files of the open slots (but the slot except), once per report.
  void TakeOpenSlots(int except);
  // Reads the report ahead and takes the entries of the open slots' files and of every file its
  // record lines go to: at the report's first replacement, so that one sync covers them.
  void TakeEntriesAhead();
  // Takes the entry of a file (raising, or giving false where may_fail), from what the pool knows
  // where it can: a file held in slot `held` (-1: none) with nothing buffered, one set aside, or
  // one it closed and finds as it left it; otherwise by looking at the file.
  // The path is made from the key only where an entry is taken.
  bool Record(TKeyFile& file, std::string_view key, int held, bool may_fail);
  // The file's LineFile where the pool holds it open: in slot held, set aside, or in a slot.
  LineFile* HeldFile(TKeyFile& file, int held);
  // CloseFile in raising mode of a file the pool holds, noting where bytes of a report before
  // this one are lost with it.
  void CloseHolding(LineFile& line_file, const TKeyFile& file);

  // Opens the file into line_file (appending, or creating it where it is missing) in status
  // mode; gives the status of the open and leaves none pending.
  std::int32_t Open(LineFile& line_file, const std::string& path, TKeyFile& file);
  // Closes the file of the slot about to be replaced, or sets it aside while there is room.
  void Release(int index);
  // Closes every file set aside (at the end of the run, and where the system has run out of open
  // files), remembering how each was left. Raises the first failure.
  void CloseSetAside();

  // The most entries taken ahead for one report: their paths and tails stay in memory.
  static constexpr std::size_t kMostEntriesAhead = 32768;
  // The most files set aside at once; each holds a descriptor of the system, and at most half of
  // those the platform lets the process have (TPlatform::MostOpenFiles) are taken.
  static constexpr std::size_t kMostSetAside = 4096;

  TRunLog& log_;
  TReportJournal* journal_;
  std::array<bool, kSlots> touched_{};
  std::array<TKeyFile*, kSlots> slot_files_{};       // the file of each slot in use
  std::array<std::uint64_t, kSlots> slot_hashes_{};  // the hash of each slot's name in upper case
  bool open_slots_taken_ = false;  // the files of the open slots have their entries
  bool read_ahead_ = false;        // the report's files have their entries
  std::uint64_t report_ = 0;       // the report under way, counted from 1
  const TReportReading* reading_ = nullptr;
  // Every file of the run, by its key in upper case. Each lives apart from the table, so that a
  // look-up walks small entries (a replacement looks up a key at nearly every line).
  std::unordered_map<std::string, std::unique_ptr<TKeyFile>> files_;
  std::string folded_;  // the key being looked up, in upper case; its memory serves every key
  // The files set aside (see the top of this header): how many, and how many may be.
  std::size_t set_aside_ = 0;
  std::size_t most_set_aside_ = kMostSetAside;
  bool earlier_bytes_lost_ = false;  // see CloseQuietly
  // The record lines of the report under way as the read-ahead met them, in order: each line's
  // hash, its key (in met_keys_) and its file (null for a key that cannot name one). Routing a
  // line met costs neither its key nor a look-up; at most kMostLinesMet lines are kept.
  struct TLineMet {
    std::uint64_t Hash;
    std::uint64_t KeyHash;  // of the key in upper case
    std::size_t KeyAt;
    std::size_t KeySize;
    TKeyFile* File;
  };
  static constexpr std::size_t kMostLinesMet = 65536;
  std::vector<TLineMet> met_;
  std::string met_keys_;
  std::size_t lines_routed_ = 0;  // the record lines of the report routed so far
  // The files that have an entry in the report under way, and those the batch's reports changed.
  std::vector<TKeyFile*> recorded_;
  std::vector<TKeyFile*> batch_;
  // The keys of the run's lines: the register does not change while a pool is in use.
  TKeySearch search_;
  std::string key_;       // the key of the line being routed; its memory serves every line
  std::string log_line_;  // the log line of a slot made or replaced; its memory serves every one
};

}  // namespace ern
