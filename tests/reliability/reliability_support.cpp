/*
 * Builds report folders with known content, runs the sorting over them and checks what is left on
 * disk. A scenario is laid out by Lay, processed through StartAndRun, RunOver or a separate
 * program, and then ExpectEveryLineOnce computes the expected outputs from the scenario alone and
 * compares them with the files. Record writes lines in the column layout that IsRecord and KeyOf
 * read back, so those three must change together. File access goes through the current working
 * directory, so Lay, the run and the check need the same one, which TCopiedFolder switches and
 * restores.
 */
#include "tests/reliability/reliability_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "files/cp1251.h"
#include "files/io_error.h"
#include "sorting/main_state.h"
#include "sorting/output_pool.h"
#include "sorting/report_run.h"
#include "sorting/sort_modes.h"
#include "sorting/start_up.h"

namespace ern::test {

namespace {

std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    c = cp1251::ToUpper(c);
  return out;
}

// A file's record lines, each with its line end as the output holds it.
std::map<std::string, std::string> BlocksOf(const std::string& bytes, int mode) {
  std::map<std::string, std::string> blocks;  // upper-case key: bytes
  for (const std::string& line : ModelLines(bytes)) {
    // Lines of one key keep their order within the report, so a block is a fixed byte string; only
    // the order of whole blocks from different reports is left open.
    if (IsRecord(line))
      blocks[Upper(KeyOf(line, mode))] += line + "\r\n";
  }
  return blocks;
}

// Whether rest is the concatenation of every block exactly once, in some order.
bool Concatenation(std::string_view rest, const std::vector<std::string>& blocks,
                   std::vector<bool>& used) {
  if (rest.empty())
    return std::all_of(used.begin(), used.end(), [](bool u) { return u; });
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // substr stops at the end of rest, so a block longer than what remains compares unequal.
    if (used[i] || rest.substr(0, blocks[i].size()) != blocks[i])
      continue;
    // Backtracking is needed because one block can be the start of another. With blocks "A" and
    // "AB" and the rest "ABA", taking "A" first leaves "BA", which matches nothing; the choice is
    // undone, "AB" is taken and "A" fits the end.
    used[i] = true;
    if (Concatenation(rest.substr(blocks[i].size()), blocks, used))
      return true;
    used[i] = false;
  }
  return false;
}

std::string Pad(std::string line, std::size_t width) {
  // A longer text is not cut: a tag and number of more than 10 characters would push the hundred
  // out of its columns in Record.
  if (line.size() < width)
    line.append(width - line.size(), '-');
  return line;
}

std::string TwoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

std::string Date(int day, int month) {
  return TwoDigits(day) + "." + TwoDigits(month) + ".2024";
}

// A unique record line: the date, then the report's tag and the line's number; the hundred at
// columns 23 to 27.
std::string Record(const std::string& date, const std::string& tag, int n) {
  // The date takes 10 characters, the padded tag 10 and the two spaces 2, so the five digits start
  // at offset 22, where KeyOf reads them. Day 5 of January with tag "a" and n = 5 gives
  // "05.01.2024 a/5------- 20005 rest of the line".
  std::string line = date + " " + Pad(tag + "/" + std::to_string(n), 10) + " " +
                     std::to_string(20000 + n % 7) + " rest of the line";
  return line;
}

}  // namespace

bool IsRecord(const std::string& line) {
  // 27 is the end of the hundred (22 + 5), so a line that passes can be given to KeyOf. The length
  // is tested first, which keeps the two index reads in range.
  return line.size() >= 27 && line[2] == '.' && line[5] == '.';
}

std::string KeyOf(const std::string& line, int mode) {
  // Cut out in mode 1 too, so a line shorter than 22 characters throws std::out_of_range whatever
  // the mode.
  const std::string exchange = W("АТС ") + line.substr(22, 5);
  const std::string date = line.substr(0, 10);
  switch (mode) {
    case 0:
      return exchange;
    case 1:
      return date;
    default:
      return exchange + " " + date;
  }
}

std::string Kept(const std::string& bytes) {
  // Only the tail is searched: in a file of 300 bytes the search starts at offset 172, and a mark
  // at offset 100 stays as content. The size test keeps the unsigned subtraction from wrapping.
  const std::size_t from = bytes.size() > 128 ? bytes.size() - 128 : 0;
  const std::size_t mark = bytes.find('\x1A', from);
  return mark == std::string::npos ? bytes : bytes.substr(0, mark);
}

void Lay(const TScenario& scenario) {
  MakeFolders("ОТЧЕТЫ/Новые");
  MakeFolders("ОТЧЕТЫ/Старые");
  for (const TReportFile& report : scenario.Reports)
    WriteBytes("ОТЧЕТЫ/" + report.Name, report.Bytes);
  for (const TReportFile& old : scenario.Archived)
    WriteBytes("ОТЧЕТЫ/Старые/" + old.Name, old.Bytes);
  for (const auto& [key, bytes] : scenario.Before)
    WriteBytes("ОТЧЕТЫ/Новые/" + U(key) + ".rpt", bytes);
}

std::string ModeArgument(int mode) {
  return std::string(SortModeOf(mode).Word);
}

// Works in two passes: the first decides for each report whether it was archived, the second
// rebuilds the expected outputs from the archived ones only. A line of a pending report found in
// an output therefore fails as surplus bytes.
bool ExpectEveryLineOnce(const TScenario& scenario, const TFolderCheck& check) {
  // Each report once, archived or pending, with its bytes.
  std::vector<const TReportFile*> archived;
  std::set<std::string> pending_names;
  std::set<std::string> held;  // names the archive held before the run
  for (const TReportFile& old : scenario.Archived) {
    held.insert(old.Name);
    EXPECT_TRUE(Exists("ОТЧЕТЫ/Старые/" + old.Name) &&
                ReadBytes("ОТЧЕТЫ/Старые/" + old.Name) == old.Bytes)
        << old.Name << ", archived before the run, is lost or changed";
  }
  std::set<std::string> twice;  // archived, and its very bytes still pending as well
  for (const TReportFile& report : scenario.Reports) {
    bool pending = Exists("ОТЧЕТЫ/" + report.Name);
    // Where the archive held the name before the run, the file found there is the earlier report,
    // so it doesn't count as this one having moved.
    const bool moved = held.count(report.Name) == 0 && Exists("ОТЧЕТЫ/Старые/" + report.Name);
    // A move cut half-way in a folder copied since (two files of the same bytes, no longer one
    // file under two names) until a run comes to the name left in "ОТЧЕТЫ": the report is
    // archived, with its lines, and the name waits for the run.
    if (pending && moved && !check.AllArchived &&
        ReadBytes("ОТЧЕТЫ/" + report.Name) == report.Bytes) {
      twice.insert(report.Name);
      pending = false;
    }
    // Fails both for a report found in neither place and for one found in both, apart from the
    // half-way move accepted above.
    EXPECT_NE(pending, moved) << report.Name;
    EXPECT_EQ(ReadBytes(moved ? "ОТЧЕТЫ/Старые/" + report.Name : "ОТЧЕТЫ/" + report.Name),
              report.Bytes)
        << report.Name;
    if (moved)
      archived.push_back(&report);
    else
      pending_names.insert(report.Name);
    if (check.AllArchived) {
      EXPECT_TRUE(moved) << report.Name << " is not archived";
    }
  }
  std::vector<std::string> expected_entries = {"Новые", "Старые"};
  if (!check.Clean) {
    for (const std::string& name : Entries("ОТЧЕТЫ")) {
      // These names are tolerated if present, not required. With Clean set they stay out of the
      // expected list, so a leftover one fails the comparison.
      if (name == ".journal" || name == ".lock")
        expected_entries.push_back(name);
    }
  }
  for (const std::string& name : pending_names)
    expected_entries.push_back(name);
  for (const std::string& name : twice)
    expected_entries.push_back(name);
  std::sort(expected_entries.begin(), expected_entries.end());
  EXPECT_EQ(Entries("ОТЧЕТЫ"), expected_entries);

  // The outputs, by key without regard to case as the file system names them.
  std::map<std::string, std::vector<std::string>> blocks;  // upper key: one block per report
  for (const TReportFile* report : archived) {
    for (auto& [key, block] : BlocksOf(report->Bytes, scenario.Mode))
      blocks[key].push_back(block);
  }
  std::map<std::string, std::string> before;
  for (const auto& [key, bytes] : scenario.Before)
    before[Upper(key)] = bytes;
  std::map<std::string, std::string> files;  // upper key: on-disk name
  for (const std::string& name : Entries("ОТЧЕТЫ/Новые")) {
    const std::string key = W(name).substr(0, W(name).size() - 4);
    // emplace refuses a second name with the same upper-case key, so two outputs differing only in
    // case are reported.
    EXPECT_TRUE(files.emplace(Upper(key), name).second) << name;
  }
  std::set<std::string> keys;
  for (const auto& [key, list] : blocks)
    keys.insert(key);
  for (const auto& [key, bytes] : before)
    keys.insert(key);
  for (const auto& [key, name] : files)
    EXPECT_TRUE(keys.count(key) != 0) << "unexpected output " << name;
  for (const std::string& key : keys) {
    const auto file = files.find(key);
    if (file == files.end()) {
      ADD_FAILURE() << "missing output for " << U(key);
      continue;
    }
    const std::string actual = ReadBytes("ОТЧЕТЫ/Новые/" + file->second);
    const auto old = before.find(key);
    const auto list = blocks.find(key);
    if (list == blocks.end()) {
      // No archived report touched this key, so the file must be unchanged to the byte, including
      // anything after an end mark; Kept applies only to files that were appended to.
      EXPECT_EQ(actual, old->second) << U(key);
      continue;
    }
    const std::string prefix = old == before.end() ? std::string() : Kept(old->second);
    std::vector<bool> used(list->second.size(), false);
    // The prefix is compared first because substr on the view would throw if the file were shorter
    // than it. Blocks must follow the prefix directly: old content without a final line end runs
    // straight into the first record.
    const bool whole =
        actual.substr(0, prefix.size()) == prefix &&
        Concatenation(std::string_view(actual).substr(prefix.size()), list->second, used);
    EXPECT_TRUE(whole) << "output " << U(key) << " (" << actual.size()
                       << " bytes) is not its old content and every archived line once";
  }
  // HasFailure looks at the whole current test, so a failure recorded before this call also gives
  // false.
  return !testing::Test::HasFailure();
}

TScenario MixedScenario() {
  TScenario s;
  s.Mode = 1;
  std::string a = W("ВЕЛТ  Отчет о разговорах\r\n");
  for (int day = 1; day <= 23; ++day) {
    a += Record(Date(day, 1), "a", day) + "\r\n";
    if (day % 5 == 0)
      a += "\r\n" + W("Итого") + "\r\n";
  }
  // Days 1 to 3 return after 23 different keys; numbers 101 to 103 keep these lines distinct from
  // the first ones of the same dates.
  for (int day = 1; day <= 3; ++day)
    a += Record(Date(day, 1), "a", 100 + day) + "\r\n";
  std::string b;
  for (int i = 0; i < 12; ++i)
    b += Record(Date(1 + i % 4, 1), "b", i) + "\r\n";
  b += Record(Date(30, 1), "b", 99) + "\r\n";
  const std::string c = W("Дата       Время\r\nнет разговоров\r\n");
  std::string d;
  for (int i = 0; i < 4; ++i)
    d += Record(Date(2, 2), "d", i) + "\r\n";
  d += "\x1A";
  d += Record(Date(3, 2), "d", 9) + "\r\n";
  s.Reports = {{"a.rpt", a}, {"b.rpt", b}, {"c.rpt", c}, {"d.rpt", d}};
  // The literal is split after the mark because a hex escape takes in every hex digit that
  // follows, and "af" would become part of it.
  s.Before["01.01.2024"] = "old line\r\n\x1A" + std::string("after the mark");
  s.Before["02.01.2024"] = "no line end";
  s.Before["15.03.2024"] = "untouched\r\n";
  return s;
}

TScenario LargeScenario(int reports, int lines) {
  TScenario s;
  s.Mode = 1;
  for (int r = 0; r < reports; ++r) {
    std::string bytes = "header\r\n";
    for (int i = 0; i < lines; ++i) {
      std::string tag(1, 'r');
      tag += std::to_string(r);
      // Days stay within 1 to 28, valid in both months. Day and month both follow from i, so a
      // report has at most 28 keys: report 0 pairs odd days with January, report 1 even days.
      bytes += Record(Date(1 + (r * 7 + i) % 28, 1 + i % 2), tag, i);
      bytes += "\r\n";
    }
    s.Reports.push_back({"report" + std::to_string(r) + ".rpt", bytes});
  }
  s.Before["01.01.2024"] = "before\r\n";
  return s;
}

std::optional<std::int32_t> StartAndRun(int mode, TMemoryLog* log, TPlatform* platform) {
  TMainState state;
  TMemoryLog own;
  TMemoryLog& sink = log != nullptr ? *log : own;
  SetRandomState(0);
  try {
    // Declared outside the if so that the platform stays in use for both the start and the run,
    // and inside the try so that it is gone before the handler runs.
    std::optional<TScopedPlatform> use;
    if (platform != nullptr)
      use.emplace(*platform);
    StartUp(state, sink);
    // Set after StartUp, so the mode asked for holds whatever the start left in the state.
    state.SortMode = mode;
    ProcessReports(state, sink);
  } catch (const IoError& e) {
    return e.Code();
  }
  return std::nullopt;
}

TRunOutcome RunOver(TPlatform& platform, int mode, TMemoryLog* log) {
  TMemoryLog own;
  TMemoryLog& sink = log != nullptr ? *log : own;
  TRunOutcome run;
  TMainState state;
  state.SortMode = mode;
  SetRandomState(0);
  try {
    TScopedPlatform use(platform);
    ProcessReports(state, sink);
  } catch (const IoError& e) {
    run.Error = e.Code();
    run.ErrorPath = U(e.Path());
  }
  // Copied after the handler, so a run that failed still hands over the lines it logged. Lines
  // already in a caller's log are included.
  for (const std::string& line : sink.Lines)
    run.Log.push_back(U(line));
  return run;
}

TRunOutcome RunPlain(int mode) {
  TFaultPlatform plain;
  return RunOver(plain, mode);
}

namespace {

void RunOnce(std::function<void()>& hook) {
  // The hook is emptied before it is called, so a hook that itself reaches this platform can't
  // start itself again.
  if (hook)
    std::exchange(hook, nullptr)();
}

}  // namespace

WinError THookedPlatform::FlushFiles(const std::vector<Handle>& held,
                                     const std::vector<std::string>& closed) {
  RunOnce(AtBatchEnd);
  return TFaultPlatform::FlushFiles(held, closed);
}

WinError THookedPlatform::Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) {
  // Counting starts at 1, so the default ReadNumber of 0 leaves AtRead unused.
  if (++reads_ == ReadNumber)
    RunOnce(AtRead);
  return TFaultPlatform::Read(h, buf, size, got);
}

TCopiedFolder::TCopiedFolder(bool copy_back)
    : original_(std::filesystem::current_path()), copy_back_(copy_back) {
  std::filesystem::path base = std::filesystem::temp_directory_path();
#ifndef _WIN32
  if (std::filesystem::is_directory("/dev/shm"))
    base = "/dev/shm";
#endif
  // Named after the working folder, which no other test has.
  copy_ = base / (original_.filename().string() + "-copy");
  // A copy left by an earlier run would make the copying below fail on files that already exist.
  std::filesystem::remove_all(copy_);
  std::filesystem::copy(original_, copy_, std::filesystem::copy_options::recursive);
  // Comes last: if the copying throws, the destructor won't run, and the working directory is
  // still the original.
  std::filesystem::current_path(copy_);
}

TCopiedFolder::~TCopiedFolder() {
  // The copy must stop being the working directory before it is removed; Windows refuses to delete
  // a directory in use as one.
  std::filesystem::current_path(original_);
  std::error_code ignored;
  if (copy_back_) {
    // Emptied first so that files the runs deleted or moved in the copy don't survive here;
    // copying alone would only add.
    for (const auto& entry : std::filesystem::directory_iterator(original_))
      std::filesystem::remove_all(entry.path(), ignored);
    std::filesystem::copy(copy_, original_, std::filesystem::copy_options::recursive, ignored);
  }
  std::filesystem::remove_all(copy_, ignored);
}

}  // namespace ern::test
