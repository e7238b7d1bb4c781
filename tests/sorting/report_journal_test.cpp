#include "sorting/report_journal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "files/fault_platform.h"
#include "files/io_error.h"
#include "files/line_file.h"
#include "sorting/journal_file.h"
#include "sorting/journal_format.h"
#include "sorting/journal_restore.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

// Every byte value in paths and tails, line ends and end marks included.
std::vector<TJournalEntry> OddEntries() {
  std::string all;
  for (int b = 0; b < 128; ++b)
    all.push_back(static_cast<char>(255 - b));
  return {
      {W("ОТЧЕТЫ\\Новые\\Север.rpt"), true, 1000, all},
      {W("ОТЧЕТЫ\\Новые\\АТС 1\r\n2.rpt"), false, 0, ""},
      {"x", true, 3, std::string("\x1A\0\n", 3)},
      {"", true, 0, ""},
  };
}

// The largest numbers a platform may give.
const TReportIdentity kReport = {{18446744073709551615u, 1234567890123456789u}, 4294967296u};

constexpr std::uint64_t kBatch = 0x0123456789abcdefu;

// Two reports of a batch, each with its entries.
std::vector<TJournalReport> TwoReports() {
  const std::vector<TJournalEntry> odd = OddEntries();
  return {{W("отчет 1.rpt"), kReport, {odd[0], odd[1]}},
          {W("отчет 2.rpt"), TReportIdentity{{1, 2}, 3}, {odd[2], odd[3], odd[0]}}};
}

// The ends of the lines of JournalBytes(kBatch, reports), and how many reports and entries are
// whole up to each end.
struct TLineEnd {
  std::size_t At;
  std::size_t Reports;
  std::size_t Entries;  // of the last report
};

std::vector<TLineEnd> LineEnds(const std::vector<TJournalReport>& reports) {
  std::vector<TLineEnd> ends = {{JournalHeader(kBatch).size(), 0, 0}};
  for (std::size_t r = 0; r < reports.size(); ++r) {
    const TJournalReport& report = reports[r];
    ends.push_back(
        {ends.back().At + JournalReportLine(kBatch, report.Name, *report.Identity).size(), r + 1,
         0});
    for (std::size_t e = 0; e < report.Entries.size(); ++e)
      ends.push_back(
          {ends.back().At + JournalEntryLine(kBatch, report.Entries[e]).size(), r + 1, e + 1});
  }
  return ends;
}

TEST(JournalBytes, RoundTrip) {
  const std::string bytes = JournalBytes(kBatch, TwoReports());
  bool whole = false;
  const auto parsed = ParseJournal(bytes, &whole);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(whole);
  EXPECT_EQ(*parsed, TwoReports());
  // A report without entries is a report all the same.
  const std::vector<TJournalReport> bare = {{"a.rpt", kReport, {}}};
  EXPECT_EQ(ParseJournal(JournalBytes(kBatch, bare)), bare);
}

// The first version's journal names one report only; it still parses, without identity.
TEST(JournalBytes, FirstVersionStillParses) {
  const std::string bytes = FirstVersionJournal("a.rpt", {OddEntries()[0]});
  EXPECT_EQ(bytes.rfind("ERN-JOURNAL 1 5:a.rpt ", 0), 0u);
  const auto parsed = ParseJournal(bytes);
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->size(), 1u);
  EXPECT_EQ((*parsed)[0].Name, "a.rpt");
  EXPECT_FALSE((*parsed)[0].Identity.has_value());
  EXPECT_EQ((*parsed)[0].Entries, std::vector<TJournalEntry>{OddEntries()[0]});
}

// The third version's tails may be shorter than min(128, size) bytes; the second version's must
// have that length, and a journal of that version is still read.
TEST(JournalBytes, ShortTailsOnlyFromTheThirdVersion) {
  const TJournalEntry whole_tail = {"a", true, 300, std::string(128, 'a')};
  const TJournalEntry short_tail = {"b", true, 300, "bb"};
  const TJournalEntry no_tail = {"c", true, 300, ""};
  const std::vector<TJournalReport> reports = {
      {"r.rpt", kReport, {whole_tail, short_tail, no_tail}}};
  const std::string third = JournalBytes(kBatch, reports);
  EXPECT_EQ(third.rfind("ERN-JOURNAL 3 ", 0), 0u);
  EXPECT_EQ(ParseJournal(third), reports);
  // Longer than the last block is damage in any version.
  const std::string too_long = JournalHeader(kBatch) + JournalReportLine(kBatch, "r.rpt", kReport) +
                               JournalEntryLine(kBatch, {"d", true, 3, "dddd"});
  bool sound = true;
  ASSERT_TRUE(ParseJournal(too_long, &sound).has_value());
  EXPECT_FALSE(sound);

  const std::string second_head =
      JournalHeader(kBatch, 2) + JournalReportLine(kBatch, "r.rpt", kReport);
  const auto second = ParseJournal(second_head + JournalEntryLine(kBatch, whole_tail));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ((*second)[0].Entries, std::vector<TJournalEntry>{whole_tail});
  sound = true;
  const auto refused = ParseJournal(second_head + JournalEntryLine(kBatch, short_tail), &sound);
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(sound);
  EXPECT_TRUE((*refused)[0].Entries.empty());
}

// A journal cut anywhere gives the lines that are whole and no part of the next one.
TEST(JournalBytes, TornAtEveryByte) {
  const std::vector<TJournalReport> reports = TwoReports();
  const std::string bytes = JournalBytes(kBatch, reports);
  const std::vector<TLineEnd> ends = LineEnds(reports);
  ASSERT_EQ(ends.back().At, bytes.size());
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    bool whole = true;
    const auto parsed = ParseJournal(std::string_view(bytes).substr(0, cut), &whole);
    if (cut < ends[0].At) {
      EXPECT_FALSE(parsed.has_value()) << cut;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << cut;
    std::size_t line = 0;
    while (line + 1 < ends.size() && ends[line + 1].At <= cut)
      ++line;
    ASSERT_EQ(parsed->size(), ends[line].Reports) << cut;
    if (!parsed->empty()) {
      EXPECT_EQ(parsed->back().Entries.size(), ends[line].Entries) << cut;
    }
    EXPECT_EQ(whole, cut == ends[line].At) << cut;
  }
}

// A damaged byte anywhere in a line drops that line and those after it.
TEST(JournalBytes, DamagedLineIsDropped) {
  const std::vector<TJournalEntry> entries = OddEntries();
  const std::string head = JournalHeader(kBatch) + JournalReportLine(kBatch, "r", kReport) +
                           JournalEntryLine(kBatch, entries[0]);
  const std::string second = JournalEntryLine(kBatch, entries[2]);
  for (std::size_t i = 0; i < second.size(); ++i) {
    std::string damaged = second;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x04);
    bool whole = true;
    const auto parsed = ParseJournal(head + damaged, &whole);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 1u);
    EXPECT_EQ((*parsed)[0].Entries, std::vector<TJournalEntry>{entries[0]}) << i;
    EXPECT_FALSE(whole);
  }
}

// Lines of another batch (what a torn write may leave of an earlier journal) never pass for
// lines of this one, and an entry before any report is damage.
TEST(JournalBytes, LinesOfAnotherBatchAreNotTaken) {
  const std::string other = JournalBytes(kBatch + 1, TwoReports());
  const std::string mixed = JournalHeader(kBatch) + other.substr(JournalHeader(kBatch + 1).size());
  bool whole = true;
  const auto parsed = ParseJournal(mixed, &whole);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->empty());
  EXPECT_FALSE(whole);
  const auto orphan =
      ParseJournal(JournalHeader(kBatch) + JournalEntryLine(kBatch, OddEntries()[0]));
  ASSERT_TRUE(orphan.has_value());
  EXPECT_TRUE(orphan->empty());
}

class ReportJournalFiles : public testing::Test {
 protected:
  void SetUp() override { MakeReportFolders(); }
  TWorkFolder folder_;
};

std::string Path(std::string_view utf8) {
  return W(utf8);
}

// What a report does to its files: the end-mark rule cuts one, lines go after the old end of
// another, one is created. The restore, from the entries' byte form alone, takes it all back.
TEST_F(ReportJournalFiles, RestoreFromTheBytesAlone) {
  std::string marked(300, 'm');
  marked[200] = '\x1A';
  marked[250] = '\x1A';
  WriteBytes(Output("cut"), marked);
  WriteBytes(Output("short"), "0123456789");
  WriteBytes(Output("untouched"), "same");
  const std::vector<std::string> paths = {
      Path("ОТЧЕТЫ\\Новые\\cut.rpt"), Path("ОТЧЕТЫ\\Новые\\short.rpt"),
      Path("ОТЧЕТЫ\\Новые\\new.rpt"), Path("ОТЧЕТЫ\\Новые\\untouched.rpt")};
  TReportJournal journal;
  journal.BeginBatch();
  journal.Begin("a.rpt", kReport);
  for (const std::string& path : paths)
    journal.Record(path);
  ASSERT_EQ(journal.Entries().size(), 4u);
  EXPECT_FALSE(journal.Entries()[2].Existed);
  EXPECT_EQ(journal.Entries()[0].OldTail, marked.substr(172));

  for (int i = 0; i < 3; ++i) {
    LineFile file;
    file.OpenAppend(paths[static_cast<std::size_t>(i)], TFailure::Status);
    if (IoStatus() != 0)
      file.OpenNew(paths[static_cast<std::size_t>(i)]);
    file.WriteLine(std::string(300, 'n'));
    file.CloseFile();
  }
  ASSERT_EQ(ReadBytes(Output("cut")).size(), 502u);

  const auto parsed = ParseJournal(JournalBytes(kBatch, {{"a.rpt", kReport, journal.Entries()}}));
  ASSERT_TRUE(parsed.has_value());
  for (int round = 0; round < 2; ++round) {
    // The second restore finds every file as recorded already.
    EXPECT_EQ(RestoreEntries((*parsed)[0].Entries), round == 0);
    EXPECT_EQ(ReadBytes(Output("cut")), marked);
    EXPECT_EQ(ReadBytes(Output("short")), "0123456789");
    EXPECT_EQ(ReadBytes(Output("untouched")), "same");
    EXPECT_FALSE(Exists(Output("new")));
  }
}

// A short tail holds the bytes that may not have reached the disk: the restore puts them back
// where they were lost, cuts what came after, and leaves a file that is as recorded alone.
TEST_F(ReportJournalFiles, AShortTailPutsBackTheBytesThatMayBeMissing) {
  WriteBytes(Output("lost"), std::string(200, 'a'));  // its last 5 bytes never reached the disk
  WriteBytes(Output("grown"), std::string(205, 'a') + "more");
  WriteBytes(Output("same"), std::string(200, 's') + "sssss");
  const std::vector<TJournalEntry> entries = {{Path("ОТЧЕТЫ\\Новые\\lost.rpt"), true, 205, "bbbbb"},
                                              {Path("ОТЧЕТЫ\\Новые\\grown.rpt"), true, 205, ""},
                                              {Path("ОТЧЕТЫ\\Новые\\same.rpt"), true, 205, "ss"}};
  EXPECT_TRUE(RestoreEntries(entries));
  EXPECT_EQ(ReadBytes(Output("lost")), std::string(200, 'a') + "bbbbb");
  EXPECT_EQ(ReadBytes(Output("grown")), std::string(205, 'a'));
  EXPECT_EQ(ReadBytes(Output("same")), std::string(200, 's') + "sssss");
  EXPECT_FALSE(RestoreEntries(entries));
}

// A file that lost bytes in front of its tail cannot come back from the tail: it is left as it
// is, the others are restored, and the restore says so.
TEST_F(ReportJournalFiles, FileShorterThanItsBaseIsLeftAlone) {
  WriteBytes(Output("a"), std::string(200, 'a'));
  WriteBytes(Output("b"), "bbb");
  TReportJournal journal;
  journal.BeginBatch();
  journal.Begin("a.rpt", kReport);
  journal.Record(Path("ОТЧЕТЫ\\Новые\\a.rpt"));
  journal.Record(Path("ОТЧЕТЫ\\Новые\\b.rpt"));
  WriteBytes(Output("a"), "short");
  WriteBytes(Output("b"), "bbbbbb");
  try {
    RestoreEntries(journal.Entries());
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), 31);
    EXPECT_EQ(e.Path(), Path("ОТЧЕТЫ\\Новые\\a.rpt"));
  }
  EXPECT_EQ(ReadBytes(Output("a")), "short");
  EXPECT_EQ(ReadBytes(Output("b")), "bbb");
}

// Once per file and report, names compared as the file system does; the first entry holds.
TEST_F(ReportJournalFiles, OneEntryPerFileWhateverTheCase) {
  WriteBytes(Output("Север"), "old");
  TReportJournal journal;
  journal.BeginBatch();
  journal.Begin("a.rpt", kReport);
  journal.Record(Path("ОТЧЕТЫ\\Новые\\Север.rpt"));
  WriteBytes(Output("Север"), "changed");
  journal.Record(Path("ОТЧЕТЫ\\Новые\\СЕВЕР.RPT"));
  ASSERT_EQ(journal.Entries().size(), 1u);
  EXPECT_EQ(journal.Entries()[0].OldTail, "old");
  journal.Begin("b.rpt", kReport);
  EXPECT_TRUE(journal.Entries().empty());
}

// The entry is what the file holds on disk, also while a LineFile holds it open for writing.
TEST_F(ReportJournalFiles, SeesAFileHeldOpenForWriting) {
  WriteBytes(Output("a"), "disk\r\n");
  LineFile file;
  file.OpenAppend(Path("ОТЧЕТЫ\\Новые\\a.rpt"));
  file.WriteLine("buffered");
  TReportJournal journal;
  journal.BeginBatch();
  journal.Begin("a.rpt", kReport);
  journal.Record(Path("ОТЧЕТЫ\\Новые\\a.rpt"));
  ASSERT_EQ(journal.Entries().size(), 1u);
  EXPECT_EQ(journal.Entries()[0].OldSize, 6u);
  EXPECT_EQ(journal.Entries()[0].OldTail, "disk\r\n");
  file.CloseFile();
}

// A file that could not be put back is never touched: what cannot be looked at ends the run.
TEST_F(ReportJournalFiles, UnreadableEntryRaises) {
  MakeFolders("ОТЧЕТЫ/Новые/dir.rpt");
  TReportJournal journal;
  journal.BeginBatch();
  journal.Begin("a.rpt", kReport);
  try {
    journal.Record(Path("ОТЧЕТЫ\\Новые\\dir.rpt"));
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), 5);
    EXPECT_EQ(e.Path(), Path("ОТЧЕТЫ\\Новые\\dir.rpt"));
  }
  EXPECT_TRUE(journal.Entries().empty());
}

// A report's entries are gathered and written in few large writes, all of them by the commit
// that must make them durable; what was never committed does not reach the file.
TEST_F(ReportJournalFiles, EntriesReachTheFileInBlocksByTheCommit) {
  TFaultPlatform faults;
  TScopedPlatform use(faults);
  TJournalFile file(ReportJournalPath());
  const std::string entry(100, 'e');
  for (int i = 0; i < 1000; ++i)
    file.Append(entry);
  // 100,000 bytes: one block of 64 KiB written on the way, the rest at the commit.
  EXPECT_EQ(faults.Calls(TFaultPlatform::Op::Write), 1u);
  file.Commit();
  EXPECT_EQ(faults.Calls(TFaultPlatform::Op::Write), 2u);
  file.Append("uncommitted");
  file.Release();
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/.journal").size(), 100000u);
}

}  // namespace
}  // namespace ern::test
