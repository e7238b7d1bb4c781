// The whole run over a working folder that the fuzz bytes lay out: passports, reports with
// record lines and junk, old output files, the sort mode, and a failure at one platform call.
// Whatever happens: every record line of every archived report is in the file of its key
// exactly once, after the file's old content; a report that is not archived left no trace;
// every report is archived unless an IoError ended the run.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/cp1251.h"
#include "files/fault_platform.h"
#include "files/io_error.h"
#include "files/texts.h"
#include "fuzz/fuzz_support.h"
#include "sorting/output_pool.h"
#include "sorting/recovery.h"
#include "sorting/report_run.h"
#include "sorting/run_lock.h"
#include "sorting/sort_keys.h"
#include "sorting/sort_modes.h"
#include "sorting/start_up.h"

namespace fs = std::filesystem;
using ern::operator""_w;
using ern::fuzz::Check;

namespace {

const char* const kHundreds[] = {"11111", "22222", "33333", "12345", "99999"};

// Windows-1251 text, as the system's strings are; on disk the names are UTF-8.
std::string Utf8(const std::string& cp1251) {
  return ern::cp1251::ToUtf8(cp1251).value_or("?");
}

std::string Upper(std::string text) {
  for (char& c : text)
    c = ern::cp1251::ToUpper(c);
  return text;
}

std::string PickSite(FuzzedDataProvider& in) {
  static const std::string kSites[] = {
      std::string("Север"_w), std::string("СЕВЕР"_w), std::string("Юг"_w), "CON", "a:b", "West"};
  if (in.ConsumeBool())
    return kSites[in.ConsumeIntegralInRange<std::size_t>(0, 5)];
  return in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 12));
}

std::string PickLine(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 40));
    default: {
      std::string line = "0" + std::to_string(in.ConsumeIntegralInRange<int>(1, 3)) + ".0" +
                         std::to_string(in.ConsumeIntegralInRange<int>(1, 2)) + ".2024 10:15 0042 ";
      line += in.ConsumeBool() ? kHundreds[in.ConsumeIntegralInRange<std::size_t>(0, 4)]
                               : in.ConsumeBytesAsString(5);
      line += in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 30));
      return line;
    }
  }
}

struct TReport {
  std::string Name;  // Windows-1251
  std::string Bytes;
};

std::string OutputName(const std::string& key) {
  return "ОТЧЕТЫ/Новые/" + Utf8(key) + ".rpt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ern::fuzz::EnterScratchFolder();
  FuzzedDataProvider in(data, size);
  const fs::path home = fs::current_path();
  fs::remove_all("w");
  fs::create_directory("w");
  fs::current_path("w");

  // Passports.
  const int exchanges = in.ConsumeIntegralInRange<int>(0, 3);
  for (int e = 0; e < exchanges; ++e) {
    const std::string folder = "x" + std::to_string(e);
    fs::create_directory(folder);
    std::string passport =
        "Site=" + PickSite(in) +
        "\r\nCell=" + (in.ConsumeBool() ? std::string("150") : in.ConsumeBytesAsString(3)) +
        "\r\nNumber1=" + kHundreds[in.ConsumeIntegralInRange<std::size_t>(0, 4)] +
        "\r\nNumber2=" + kHundreds[in.ConsumeIntegralInRange<std::size_t>(0, 4)] + "\r\n";
    ern::fuzz::WriteRaw(folder + "/pasport.dat", passport);
  }
  // Reports and old outputs.
  fs::create_directories(fs::u8path("ОТЧЕТЫ/Новые"));
  fs::create_directories(fs::u8path("ОТЧЕТЫ/Старые"));
  std::vector<TReport> reports;
  const int report_count = in.ConsumeIntegralInRange<int>(0, 4);
  for (int r = 0; r < report_count; ++r) {
    TReport report{"r" + std::to_string(r) + ".rpt", {}};
    const int lines = in.ConsumeIntegralInRange<int>(0, 30);
    for (int i = 0; i < lines; ++i) {
      report.Bytes += PickLine(in);
      report.Bytes += in.ConsumeIntegralInRange<int>(0, 7) == 0 ? "\r" : "\r\n";
    }
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
      report.Bytes += "\x1A" + PickLine(in);
    ern::fuzz::WriteRaw("ОТЧЕТЫ/" + report.Name, report.Bytes);
    reports.push_back(report);
  }
  std::map<std::string, std::string> before;  // upper key: bytes
  std::map<std::string, std::string> before_name;
  const int olds = in.ConsumeIntegralInRange<int>(0, 2);
  for (int o = 0; o < olds; ++o) {
    const std::string key = "0" + std::to_string(1 + o) + ".01.2024";
    const std::string bytes =
        in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 200));
    ern::fuzz::WriteRaw(OutputName(key), bytes);
    before[Upper(key)] = bytes;
  }
  const int mode = in.ConsumeIntegralInRange<int>(0, ern::kSortModeCount - 1);
  // The failure: at one call of all (any of thousands), or at one of the first calls of one
  // operation, so that rare operations (a listing's start or step, an identity, a folder flush)
  // fail as often as common ones; with a code that stands for a full disk, a refusal or a device
  // error.
  static constexpr ern::WinError kCodes[] = {ern::winerr::kDiskFull, ern::winerr::kAccessDenied,
                                             ern::winerr::kGenFailure, ern::winerr::kIoDevice};
  const int failure = in.ConsumeIntegralInRange<int>(0, 2);
  const std::uint64_t fail_at =
      failure == 1 ? in.ConsumeIntegralInRange<std::uint64_t>(1, 2000) : 0;
  const auto fail_op = static_cast<ern::TFaultPlatform::Op>(
      in.ConsumeIntegralInRange<std::size_t>(0, ern::TFaultPlatform::kOpCount - 1));
  const std::uint64_t fail_op_at =
      failure == 2 ? in.ConsumeIntegralInRange<std::uint64_t>(1, 6) : 0;
  const ern::WinError fail_code = kCodes[in.ConsumeIntegralInRange<std::size_t>(0, 3)];

  // The window's steps: start-up, then one run, with a failure at one call.
  ern::TMainState state;
  ern::TMemoryLog log;
  std::optional<std::int32_t> code;
  ern::StartUp(state, log);
  state.SortMode = mode;
  const std::size_t start_lines = log.Lines.size();
  {
    ern::TFaultPlatform faults;
    ern::TScopedPlatform use(faults);
    if (fail_at != 0)
      faults.FailAt(fail_at, fail_code);
    else if (fail_op_at != 0)
      faults.FailAt(fail_op, fail_op_at, fail_code);
    try {
      ern::ProcessReports(state, log);
    } catch (const ern::IoError& e) {
      code = e.Code();
    }
  }
  // A journal left by a failure after the move is the next start's work.
  ern::TMemoryLog recovery_log;
  ern::RecoverAtStartUp(recovery_log);

  // Which reports were taken up, in order, and which are archived.
  const std::string head("----- Обработка "_w);
  std::vector<std::string> taken;
  for (std::size_t i = start_lines; i < log.Lines.size(); ++i) {
    if (log.Lines[i].rfind(head, 0) == 0)
      taken.push_back(log.Lines[i].substr(head.size()));
  }
  std::map<std::string, std::string> expected = before;
  std::map<std::string, bool> appended;
  std::size_t unfinished = 0;
  for (const std::string& name : taken) {
    const TReport* report = nullptr;
    for (const TReport& r : reports)
      report = r.Name == name ? &r : report;
    Check(report != nullptr, "an unknown report was taken up");
    const bool archived = ern::fuzz::ExistsRaw("ОТЧЕТЫ/Старые/" + name);
    const bool pending = ern::fuzz::ExistsRaw("ОТЧЕТЫ/" + name);
    Check(archived != pending, "a report is both or neither pending and archived");
    Check(
        ern::fuzz::ReadRaw(archived ? "ОТЧЕТЫ/Старые/" + name : "ОТЧЕТЫ/" + name) == report->Bytes,
        "a report's bytes changed");
    if (!archived) {
      ++unfinished;
      continue;
    }
    // The archived reports come first: a batch that could not be archived is taken back whole.
    Check(unfinished == 0, "a report archived after an unfinished one");
    for (const std::string& line : ern::fuzz::ModelLines(report->Bytes)) {
      if (line.size() < 27 || line[2] != '.' || line[5] != '.')
        continue;
      const std::string key = Upper(ern::SortKey(state, line));
      if (!appended[key]) {
        appended[key] = true;
        expected[key] = ern::fuzz::ModelKept(expected[key]);
      }
      expected[key] += line + "\r\n";
    }
  }
  Check(code.has_value() || unfinished == 0, "a run without error left a report");
  Check(code.has_value() || taken.size() == reports.size(), "a run without error skipped one");

  // The output folder holds exactly the expected files, by key without regard to case.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(fs::u8path("ОТЧЕТЫ/Новые"))) {
    const std::u8string name8 = entry.path().filename().u8string();
    const auto name = ern::cp1251::FromUtf8(std::string(name8.begin(), name8.end()));
    Check(name.has_value() && name->size() > 4, "an output without a Windows-1251 name");
    const std::string key = Upper(name->substr(0, name->size() - 4));
    const auto want = expected.find(key);
    Check(want != expected.end(), "an output file that should not be there");
    const std::string actual =
        ern::fuzz::ReadRaw("ОТЧЕТЫ/Новые/" + std::string(name8.begin(), name8.end()));
    Check(actual == want->second, "an output file differs");
    ++files;
  }
  Check(files == expected.size(), "an output file is missing");
  Check(!ern::fuzz::ExistsRaw("ОТЧЕТЫ/.journal"), "a journal was left");
  Check(!ern::fuzz::ExistsRaw("ОТЧЕТЫ/.lock"), "a lock was left");

  fs::current_path(home);
  return 0;
}
