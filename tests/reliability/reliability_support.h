// Working folders for the reliability tests and the one invariant they all check: every record
// line of every archived report is in its output file exactly once, after what the file held
// before; a report that is not archived left no trace; nothing is lost.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

// The lines of a file by the reading rules: a line ends at CR LF or a lone CR, the text ends
// before the first end mark; a last line without a line end counts, no empty line follows a
// final line end.
std::vector<std::string> LinesOf(const std::string& bytes);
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

// A scenario that touches every path of a run: a report with 23 keys (slots are replaced), one
// whose keys return and meet old output files (one cut at its end mark, one without a final
// line end), one without record lines, one with an end mark in the middle.
TScenario MixedScenario();
// Many reports of many lines, for a run that lasts long enough to be killed in the middle.
TScenario LargeScenario(int reports, int lines);

}  // namespace ern::test
