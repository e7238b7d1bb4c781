// The reports pending in "ОТЧЕТЫ" as the watcher knows them, and when each may be taken: once no
// program holds it open for writing and its size and time of the last write have not changed for
// the settle time. The class only keeps the account; the watcher looks at the files and tells it
// what it found, so the rules can be shown with any facts and any clock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/platform.h"
#include "watch/clock.h"

namespace ern::watch {

// What a failed report waits for: it is tried again once the report itself changes (its facts,
// or a notification names it), or one of these.
struct TRetryMark {
  // The look at "ОТЧЕТЫ\Старые\" + name: its code, and the facts where it succeeded (a name
  // the archive holds already fails the report; the staff rename or remove that file).
  WinError ArchiveCode;
  TFileFacts Archive;
  // Where it failed on an output file (a key that names no valid file, which may come from a
  // passport that the staff then mend): the reading of the exchange register; 0 otherwise.
  bool ByRegister = false;
  std::uint64_t Register = 0;

  bool operator==(const TRetryMark& other) const {
    return ArchiveCode == other.ArchiveCode && Archive.Identity == other.Archive.Identity &&
           Archive.Size == other.Archive.Size && Archive.Modified == other.Archive.Modified &&
           ByRegister == other.ByRegister && Register == other.Register;
  }
};

class TPendingReports {
 public:
  // A report is looked at again at most this often while it changes or is held, whatever the
  // settle time: never a loop that spins.
  static constexpr std::chrono::milliseconds kLeastInterval{100};

  explicit TPendingReports(TDuration settle) : settle_(settle) {}

  enum class TSeen {
    Settling,  // new, changed, or not yet unchanged for the settle time: it is looked at again
    Settled,   // unchanged for the settle time: the caller asks whether a program writes it and
               // says Free or HeldByWriter
    Failed,    // it failed, and nothing has changed since: the caller compares the retry mark
    Ready,     // free and settled already: the next run takes it
  };

  // A look at "ОТЧЕТЫ": BeginLook, Seen for each listed report, EndLook forgets those not seen.
  void BeginLook();
  TSeen Seen(const std::string& name, const TFileFacts& facts, TTime now);
  void EndLook();

  // What the caller found of a settled report: nobody holds it open for writing (it is ready),
  // or a program does (it is looked at again after the settle time).
  void Free(const std::string& name);
  void HeldByWriter(const std::string& name, TTime now);

  // A run failed on the report: it waits for a change (Retry) before it is tried again.
  void Failed(const std::string& name, const TRetryMark& mark);
  const TRetryMark* RetryMarkOf(const std::string& name) const;
  // The report changed, or a notification named it, or its retry mark changed: it settles anew.
  void Retry(const std::string& name, TTime now);
  // A run took the report and it is still there (another program changed it while it was read,
  // or it stood again under the name at once): it settles anew before the next run.
  void SettleAgain(const std::string& name, TTime now);

  bool IsReady(const std::string& name) const;
  // The facts of the report as last seen; null for a name not known.
  const TFileFacts* FactsOf(const std::string& name) const;
  std::vector<std::string> Ready() const;
  std::vector<std::string> FailedNames() const;
  // When the next look is due, for the reports that are settling or held; none where every
  // report is ready or failed (or there is none).
  std::optional<TTime> NextLook() const;

 private:
  struct TReport {
    TFileFacts Facts;
    TTime StableSince;  // the first look that found the facts as they are
    TTime LastLook;
    bool Held = false;  // the last look found a program writing it
    bool Ready = false;
    bool Failed = false;
    TRetryMark Mark{};
    bool Seen = false;  // in the look under way
  };

  TReport* Find(const std::string& name);
  const TReport* Find(const std::string& name) const;
  // The names of the reports whose flag is set, in order.
  std::vector<std::string> NamesWith(bool TReport::*flag) const;

  TDuration settle_;
  std::map<std::string, TReport> reports_;
};

}  // namespace ern::watch
