// Small builders shared by the sorting tests: registers, record lines, report folders, logs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchanges/main_state.h"
#include "exchanges/run_log.h"
#include "tests/support/work_folder.h"

namespace ern::test {

// An exchange with UTF-8 texts (the register holds Windows-1251).
struct Exchange {
  std::string Site;
  std::string Number1;
  std::string Number2 = "\"НЕТ\"";
};

inline TMainState Register(const std::vector<Exchange>& exchanges, int mode) {
  TMainState state;
  for (const Exchange& e : exchanges) {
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

}  // namespace ern::test
