// Working folders for the reliability tests and the one invariant they all check: every record
// line of every archived report is in its output file exactly once, after what the file held
// before; a report that is not archived left no trace; nothing is lost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/fault_platform.h"
#include "files/run_log.h"
#include "tests/support/model_lines.h"
#include "tests/support/work_folder.h"

namespace ern::test {

struct TReportFile {
  std::string Name;   // UTF-8 on-disk name in "ОТЧЕТЫ"
  std::string Bytes;  // the report's bytes
};

// A working folder before a run, with an empty register: the key of a record line is its date
// (mode 1), "АТС " and columns 23 to 27 (mode 0), or both (mode 2).
struct TScenario {
  std::vector<TReportFile> Reports;
  std::map<std::string, std::string> Before;  // Windows-1251 key: bytes of its output file
  // Files in "ОТЧЕТЫ\Старые" before the run (UTF-8 names): earlier reports. A report of the same
  // name cannot be archived while one of them holds it.
  std::vector<TReportFile> Archived;
  int Mode = 1;
};

bool IsRecord(const std::string& line);
// The Windows-1251 key of a record line under an empty register.
std::string KeyOf(const std::string& line, int mode);
// What appending keeps of a file: it is cut at the first end mark of its last 128 bytes.
std::string Kept(const std::string& bytes);

// Lays the scenario out in the current working directory ("ОТЧЕТЫ" with both subfolders).
void Lay(const TScenario& scenario);

// The mode as ern-batch takes it.
std::string ModeArgument(int mode);

struct TFolderCheck {
  bool AllArchived = false;  // every report must be archived
  bool Clean = true;         // no journal and no lock may be left in "ОТЧЕТЫ"
};

// Checks the folder against the scenario (gtest failures); false once the test has failed. The
// files archived before the run must be there unchanged.
bool ExpectEveryLineOnce(const TScenario& scenario, const TFolderCheck& check);

// The start (recovery, discovery, folders) and a run in the mode, over platform where given (the
// active one otherwise), the log into *log where given: the code of the IoError that ended them,
// or nullopt. The pool's generator starts from its first state.
std::optional<std::int32_t> StartAndRun(int mode, TMemoryLog* log = nullptr,
                                        TPlatform* platform = nullptr);

// What a run (without the start) over a platform did: its log (UTF-8), and the code and path
// (UTF-8) of the IoError that ended it (0 and empty where none). The log grows in *log as the run
// goes, where a hook can read it.
struct TRunOutcome {
  std::vector<std::string> Log;
  int Error = 0;
  std::string ErrorPath;
};
TRunOutcome RunOver(TPlatform& platform, int mode, TMemoryLog* log = nullptr);
// The same over the plain platform.
TRunOutcome RunPlain(int mode);

// A platform that runs a hook once: as the batch's end begins (its reports all read, their
// outputs about to be made durable), or as the nth read of a report's bytes begins.
class THookedPlatform : public TFaultPlatform {
 public:
  explicit THookedPlatform(TPlatform& inner = NativePlatform()) : TFaultPlatform(inner) {}
  std::function<void()> AtBatchEnd;
  std::function<void()> AtRead;
  std::uint64_t ReadNumber = 0;

  WinError FlushFiles(const std::vector<Handle>& held,
                      const std::vector<std::string>& closed) override;
  WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) override;

 private:
  std::uint64_t reads_ = 0;
};

// The working folder copied elsewhere (to another file system where /dev/shm is a tmpfs), as a
// backup restored or a move to another disk does: every file of the copy is a new file. The copy
// is the working directory while this lives; where copy_back is set, what it holds then replaces
// the folder's content, so that checks of the folder see what the runs in the copy left.
class TCopiedFolder {
 public:
  explicit TCopiedFolder(bool copy_back);
  ~TCopiedFolder();
  TCopiedFolder(const TCopiedFolder&) = delete;
  TCopiedFolder& operator=(const TCopiedFolder&) = delete;

 private:
  std::filesystem::path original_;
  std::filesystem::path copy_;
  bool copy_back_;
};

// A scenario that touches every path of a run: a report with 23 keys (slots are replaced), one
// whose keys return and meet old output files (one cut at its end mark, one without a final
// line end), one without record lines, one with an end mark in the middle.
TScenario MixedScenario();
// Many reports of many lines, for a run that lasts long enough to be killed in the middle.
TScenario LargeScenario(int reports, int lines);

}  // namespace ern::test
