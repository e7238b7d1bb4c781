// Small builders shared by the sorting tests: registers, record lines, report folders, logs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "files/fault_platform.h"
#include "files/run_log.h"
#include "sorting/main_state.h"
#include "tests/support/work_folder.h"

namespace ern::test {

// An exchange with UTF-8 texts (the register holds Windows-1251).
struct TExchange {
  std::string Site;
  std::string Number1;
  std::string Number2 = "\"НЕТ\"";
};

inline TMainState Register(const std::vector<TExchange>& exchanges, int mode) {
  TMainState state;
  for (const TExchange& e : exchanges) {
    TPasport& p = state.Exchanges[static_cast<std::size_t>(state.ExchangeCount++)];
    p.Site = W(e.Site);
    p.Cell = "1";
    p.Number1 = W(e.Number1);
    p.Number2 = W(e.Number2);
  }
  state.SortMode = mode;
  return state;
}

// A record line (UTF-8): the date at columns 1-10, twelve characters of time and line number,
// the hundred at columns 23-27, then the rest.
inline std::string Rec(std::string_view date, std::string_view hundred, std::string_view rest) {
  std::string line(date);
  line += " 10:15 0042 ";
  line += hundred;
  line += rest;
  return line;
}

// UTF-8 lines to the Windows-1251 bytes of a file: each line followed by CR LF.
inline std::string FileOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines)
    bytes += W(line) + "\r\n";
  return bytes;
}

inline std::vector<std::string> LogOf(const TMemoryLog& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log.Lines)
    lines.push_back(U(line));
  return lines;
}

// A fault platform that says how many files the process may hold open: the pool sets aside at
// most (most_open - 128) / 2 of them, none below 130.
class TMostOpenPlatform : public TFaultPlatform {
 public:
  explicit TMostOpenPlatform(std::size_t most_open) : most_open_(most_open) {}
  std::size_t MostOpenFiles() override { return most_open_; }

 private:
  std::size_t most_open_;
};

// The working folder of a run: "ОТЧЕТЫ" with its two subfolders.
inline void MakeReportFolders() {
  MakeFolders("ОТЧЕТЫ/Новые");
  MakeFolders("ОТЧЕТЫ/Старые");
}

inline std::string Pending(std::string_view name) {
  return "ОТЧЕТЫ/" + std::string(name);
}
inline std::string Archived(std::string_view name) {
  return "ОТЧЕТЫ/Старые/" + std::string(name);
}
inline std::string Output(std::string_view key) {
  return "ОТЧЕТЫ/Новые/" + std::string(key) + ".rpt";
}

// The on-disk path of a UTF-8 test path, on every platform.
inline std::filesystem::path DiskPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline void MakeReadOnly(const std::string& utf8) {
  namespace fs = std::filesystem;
  fs::permissions(DiskPath(utf8),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// Writes a hidden file into folder (UTF-8, with "/") and gives its name: on Windows a file
// with the hidden attribute, elsewhere a name that begins with ".".
inline std::string WriteHidden(const std::string& folder, const std::string& name,
                               std::string_view bytes) {
#ifdef _WIN32
  WriteBytes(folder + "/" + name, bytes);
  SetFileAttributesW(DiskPath(folder + "/" + name).c_str(), FILE_ATTRIBUTE_HIDDEN);
  return name;
#else
  WriteBytes(folder + "/." + name, bytes);
  return "." + name;
#endif
}

}  // namespace ern::test
