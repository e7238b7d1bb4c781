// The entries of a report: taken once per report, as the reports before it left each file, from
// the LineFile that holds the file or from how the pool left it where that is known, without
// reading the file; otherwise by looking at it.
#include "sorting/report_entries.h"

#include <gtest/gtest.h>

#include <string>

#include "files/io_error.h"
#include "sorting/journal_restore.h"
#include "sorting/key_name.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

using Op = TFaultPlatform::Op;

// The entries of the first report of a batch, over a journal in memory, in a working folder with
// "ОТЧЕТЫ" and its subfolders.
struct Report {
  explicit Report(TPlatform& platform) : use(platform), entries(&journal) {
    MakeReportFolders();
    journal.BeginBatch();
    Next();
  }
  // The next report of the batch begins.
  void Next() {
    journal.Begin("r.rpt", {});
    entries.BeginReport();
  }
  const TJournalEntry* EntryOf(const std::string& utf8_key) const {
    return journal.Find(OutputPath(W(utf8_key)));
  }

  TScopedPlatform use;
  TReportJournal journal;
  TReportEntries entries;
};

// A file held open for writing, with a line in its buffer: the entry takes its bytes on disk and
// in the buffer, as a whole file, without reading it. Its tail is the bytes buffered where its
// last block holds no end mark (nothing else can change), else the whole last block.
TEST(ReportEntries, AFileHeldOpenGivesItsEntryFromWhatItsLineFileKnows) {
  const struct {
    const char* Name;
    std::string Line;  // Windows-1251
  } kCases[] = {{"NoEndMark", W("первая")}, {"EndMarkInTheLine", W("перв") + "\x1A" + W("ая")}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TWorkFolder folder;
    TFaultPlatform platform;
    Report report(platform);
    const std::string old_bytes = W("старое\r\n");
    WriteBytes(Output("Север"), old_bytes);
    LineFile held;
    held.OpenAppend(OutputPath(W("Север")));
    held.WriteLine(c.Line);
    const std::string whole = old_bytes + c.Line + "\r\n";
    const bool mark = c.Line.find('\x1A') != std::string::npos;
    platform.ResetCounts();
    TKeyFile file;
    EXPECT_TRUE(report.entries.Take(file, W("Север"), &held, false));
    EXPECT_EQ(platform.Calls(), 0u);
    ASSERT_NE(report.EntryOf("Север"), nullptr);
    EXPECT_EQ(*report.EntryOf("Север"), (TJournalEntry{OutputPath(W("Север")), true, whole.size(),
                                                       mark ? whole : c.Line + "\r\n"}));
    EXPECT_TRUE(file.Existed);
    EXPECT_EQ(U(file.Path), U(OutputPath(W("Север"))));
    held.CloseFile();
  }
}

// A file the pool closed: while it has the size the pool left it with, the entry comes from that
// (one look at the file, not an open of it); once another program has changed it, from the file.
TEST(ReportEntries, AFileThePoolLeftGivesItsEntryWhileItIsAsLeft) {
  TWorkFolder folder;
  TFaultPlatform platform;
  Report report(platform);
  WriteBytes(Output("Север"), W("старое\r\n"));
  LineFile written;
  written.OpenAppend(OutputPath(W("Север")));
  written.WriteLine(W("первая"));
  written.CloseFile();
  TKeyFile file;
  file.Left = written.LastEnding();
  ASSERT_TRUE(file.Left.has_value());

  platform.ResetCounts();
  report.entries.Take(file, W("Север"), nullptr, false);
  EXPECT_EQ(platform.Calls(Op::Open), 0u);
  const std::uint64_t size = ReadBytes(Output("Север")).size();
  // No end mark in its last block: nothing before its end can change.
  EXPECT_EQ(*report.EntryOf("Север"), (TJournalEntry{OutputPath(W("Север")), true, size, ""}));

  WriteBytes(Output("Север"), ReadBytes(Output("Север")) + "\x1A");
  report.Next();
  report.entries.Take(file, W("Север"), nullptr, false);
  EXPECT_EQ(*report.EntryOf("Север"), InspectFile(OutputPath(W("Север"))));
  EXPECT_EQ(report.EntryOf("Север")->OldSize, size + 1);
}

// Once per report: a second time takes nothing and asks the platform nothing; the next report
// takes the file's entry anew.
TEST(ReportEntries, AnEntryIsTakenOncePerReport) {
  TWorkFolder folder;
  TFaultPlatform platform;
  Report report(platform);
  WriteBytes(Output("Север"), W("старое\r\n"));
  TKeyFile file;
  EXPECT_FALSE(report.entries.Has(file));
  EXPECT_FALSE(report.entries.Any());
  EXPECT_TRUE(report.entries.Take(file, W("Север"), nullptr, false));
  EXPECT_TRUE(report.entries.Has(file));
  EXPECT_TRUE(report.entries.Any());
  platform.ResetCounts();
  EXPECT_TRUE(report.entries.Take(file, W("Север"), nullptr, false));
  EXPECT_EQ(platform.Calls(), 0u);
  EXPECT_EQ(report.journal.Entries().size(), 1u);
  EXPECT_EQ(report.entries.Files(), (std::vector<TKeyFile*>{&file}));

  report.Next();
  EXPECT_FALSE(report.entries.Has(file));
  EXPECT_TRUE(report.entries.Files().empty());
  EXPECT_TRUE(report.entries.Take(file, W("Север"), nullptr, false));
  EXPECT_EQ(report.journal.Entries().size(), 1u);
  EXPECT_EQ(report.entries.Files(), (std::vector<TKeyFile*>{&file}));
}

// A file missing when the report took its entry is one to create, not to append to; a pool
// without a journal takes no entries and so finds nothing missing.
TEST(ReportEntries, AFileMissingByItsEntryIsFoundMissing) {
  TWorkFolder folder;
  TFaultPlatform platform;
  Report report(platform);
  WriteBytes(Output("Север"), W("старое\r\n"));
  TKeyFile present;
  TKeyFile missing;
  report.entries.Take(present, W("Север"), nullptr, false);
  report.entries.Take(missing, W("Юг"), nullptr, false);
  EXPECT_FALSE(report.entries.FoundMissing(present));
  EXPECT_TRUE(report.entries.FoundMissing(missing));
  EXPECT_EQ(*report.EntryOf("Юг"), (TJournalEntry{OutputPath(W("Юг")), false, 0, ""}));
  report.Next();
  EXPECT_FALSE(report.entries.FoundMissing(missing)) << "by an entry of an earlier report";

  TReportEntries unjournaled(nullptr);
  unjournaled.BeginReport();
  EXPECT_FALSE(unjournaled.Journaled());
  EXPECT_FALSE(unjournaled.FoundMissing(TKeyFile{}));
  EXPECT_FALSE(unjournaled.Any());
}

// A file that cannot be looked at: taken ahead of need, that only gives false (the line itself
// ends the run when it comes); taken before a change, it raises with the path.
TEST(ReportEntries, AFileThatCannotBeLookedAtGivesNoEntry) {
  TWorkFolder folder;
  TFaultPlatform platform;
  Report report(platform);
  WriteBytes(Output("Север"), W("старое\r\n"));
  TKeyFile file;
  platform.FailAt(Op::Open, 1, winerr::kAccessDenied);
  EXPECT_FALSE(report.entries.Take(file, W("Север"), nullptr, true));
  EXPECT_FALSE(report.entries.Has(file));
  EXPECT_TRUE(report.entries.Files().empty());
  EXPECT_TRUE(report.journal.Entries().empty());
  platform.FailAt(Op::Open, 1, winerr::kAccessDenied);
  try {
    report.entries.Take(file, W("Север"), nullptr, false);
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), 5);
    EXPECT_EQ(U(e.Path()), U(OutputPath(W("Север"))));
  }
  EXPECT_FALSE(report.entries.Has(file));
}

}  // namespace
}  // namespace ern::test
