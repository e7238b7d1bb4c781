// The read-ahead of a report: every record line met with its key and file, each file given once a
// report to take its entry, and a line routed by what it holds where it is not the line met.
#include "sorting/read_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "files/cp1251.h"
#include "files/platform.h"
#include "sorting/key_name.h"
#include "sorting/sort_keys.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

// Two exchanges, one whose key cannot name a file; a hundred that no passport names.
const std::vector<TExchange> kExchanges = {{"Север", "11111"}, {"Юг", "22222"}, {"a/b", "44444"}};

std::vector<std::string> ReportLines() {
  return {"ВЕЛТ  Отчет о разговорах",       Rec("01.02.2003", "11111", " 1"),
          Rec("01.02.2003", "22222", " 2"), "01.02.2003 10:15 0042 1234",
          Rec("01.02.2003", "11111", " 3"), Rec("01.02.2003", "44444", " 4"),
          Rec("01.02.2003", "33333", " 5")};
}

// A report held open and read by a LineFile, as the run reads it; the output files of a run
// without a journal.
struct Reading {
  Reading() : state(Register(kExchanges, 0)), search(state), entries(nullptr), files(entries) {
    MakeReportFolders();
    WriteBytes(Pending("r.rpt"), FileOf(ReportLines()));
    const std::string path = W("ОТЧЕТЫ\\r.rpt");
    EXPECT_EQ(ActivePlatform().Open(path, TFileAccess::Read, TFileCreation::OpenExisting, &handle),
              winerr::kSuccess);
    reader.OpenHeld(path, handle);
    reading = TReportReading{path, handle, &reader};
    entries.BeginReport();
  }
  ~Reading() {
    reader.CloseFile();
    ActivePlatform().Close(handle);
  }
  // Reads ahead; gives the files handed over to take their entries, with their keys (UTF-8).
  std::vector<std::pair<TKeyFile*, std::string>> Read(TReadAhead& ahead) {
    std::vector<std::pair<TKeyFile*, std::string>> given;
    ahead.Read(search, files, [&](TKeyFile& file, std::string_view key) {
      given.emplace_back(&file, U(key));
      return true;
    });
    return given;
  }

  TMainState state;
  TKeySearch search;
  TReportEntries entries;
  TOutputFiles files;
  TPlatform::Handle handle = 0;
  LineFile reader;
  TReportReading reading;
};

TEST(ReadAhead, EveryRecordLineIsMetWithItsKeyAndFile) {
  TWorkFolder folder;
  Reading report;
  TReadAhead ahead;
  ahead.BeginReport(&report.reading);
  EXPECT_TRUE(ahead.Due());
  const auto given = report.Read(ahead);
  EXPECT_FALSE(ahead.Due()) << "once a report";
  // Each file once, in the order its key first came; none for the key that cannot name one.
  ASSERT_EQ(given.size(), 3u);
  EXPECT_EQ(given[0].second, "Север");
  EXPECT_EQ(given[1].second, "Юг");
  EXPECT_EQ(given[2].second, "АТС 33333");
  EXPECT_EQ(report.files.Find(W("a/b")), nullptr);
  for (const auto& [file, key] : given)
    EXPECT_EQ(report.files.Find(W(key)), file) << key;

  for (const std::string& utf8 : ReportLines()) {
    const std::string line = W(utf8);
    if (!IsRecordLine(line))
      continue;
    SCOPED_TRACE(utf8);
    const TReadAhead::TLineMet* met = ahead.Next(line);
    ASSERT_NE(met, nullptr);
    const std::string key = SortKey(report.state, line);
    EXPECT_EQ(ahead.KeyOf(*met), key);
    EXPECT_EQ(met->KeyHash, HashOf(cp1251::UpperCase(key)));
    EXPECT_EQ(met->File, report.files.Find(key));
  }
  EXPECT_EQ(ahead.Next(W(ReportLines()[1])), nullptr) << "no line is met twice";
}

// The lines are met in order: a line that is not the one met at its place (the report changed
// after its read-ahead) is routed by its own bytes, and the next one is still met.
TEST(ReadAhead, ALineThatIsNotTheOneMetIsNotTakenForIt) {
  TWorkFolder folder;
  Reading report;
  TReadAhead ahead;
  ahead.BeginReport(&report.reading);
  report.Read(ahead);
  EXPECT_EQ(ahead.Next(W(Rec("01.02.2003", "22222", " 1"))), nullptr);
  const TReadAhead::TLineMet* second = ahead.Next(W(ReportLines()[2]));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(U(ahead.KeyOf(*second)), "Юг");
}

// A report that cannot be read ahead is never due; the next report is read ahead anew, and its
// files are given again.
TEST(ReadAhead, EveryReportIsReadAheadOnce) {
  TWorkFolder folder;
  Reading report;
  TReadAhead ahead;
  ahead.BeginReport(nullptr);
  EXPECT_FALSE(ahead.Due());
  EXPECT_EQ(ahead.Next(W(ReportLines()[1])), nullptr);
  ahead.BeginReport(&report.reading);
  EXPECT_EQ(report.Read(ahead).size(), 3u);
  ahead.BeginReport(&report.reading);
  EXPECT_TRUE(ahead.Due());
  EXPECT_EQ(report.Read(ahead).size(), 3u);
  ASSERT_NE(ahead.Next(W(ReportLines()[1])), nullptr) << "the lines of the new report";
}

}  // namespace
}  // namespace ern::test
