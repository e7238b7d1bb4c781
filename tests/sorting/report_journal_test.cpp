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

TReportContent ContentOf(std::string_view bytes, std::uint64_t size) {
  TContentHash hash;
  hash.Add(bytes.data(), bytes.size());
  return TReportContent{size, hash.Digest()};
}

// Two reports of a batch, each with its entries and what it held.
TJournal TwoReports() {
  const std::vector<TJournalEntry> odd = OddEntries();
  TJournal journal;
  journal.Reports = {{W("отчет 1.rpt"), kReport, {odd[0], odd[1]}, ContentOf("abc\r\n", 5)},
                     {W("отчет 2.rpt"),
                      TReportIdentity{{1, 2}, 3},
                      {odd[2], odd[3], odd[0]},
                      ContentOf(std::string(70000, 'x'), 18446744073709551615u)}};
  return journal;
}

// The ends of the lines of JournalBytes(kBatch, journal), and what is whole up to each end: how
// many reports, entries of the last one, whether its content.
struct TLineEnd {
  std::size_t At;
  std::size_t Reports;
  std::size_t Entries;
  bool Content;
};

std::vector<TLineEnd> LineEnds(const TJournal& journal) {
  std::vector<TLineEnd> ends = {{JournalHeader(kBatch).size(), 0, 0, false}};
  const auto add = [&](std::size_t size, std::size_t r, std::size_t e, bool content) {
    ends.push_back({ends.back().At + size, r, e, content});
  };
  for (std::size_t r = 0; r < journal.Reports.size(); ++r) {
    const TJournalReport& report = journal.Reports[r];
    add(JournalReportLine(kBatch, report.Name, report.Identity).size(), r + 1, 0, false);
    for (std::size_t e = 0; e < report.Entries.size(); ++e)
      add(JournalEntryLine(kBatch, report.Entries[e]).size(), r + 1, e + 1, false);
    if (report.Content.has_value())
      add(JournalContentLine(kBatch, *report.Content).size(), r + 1, report.Entries.size(), true);
  }
  return ends;
}

TEST(JournalBytes, RoundTrip) {
  const std::string bytes = JournalBytes(kBatch, TwoReports());
  EXPECT_EQ(bytes.rfind("ERN-JOURNAL 4 0123456789abcdef ", 0), 0u);
  bool whole = false;
  const auto parsed = ParseJournal(bytes, &whole);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(whole);
  EXPECT_EQ(*parsed, TwoReports());
  // A report without entries or content is a report all the same.
  TJournal bare;
  bare.Reports = {{"a.rpt", kReport, {}, std::nullopt}};
  EXPECT_EQ(ParseJournal(JournalBytes(kBatch, bare)), bare);
}

// The third version (the released one) is still read: no content, other checksums.
TEST(JournalBytes, ThirdVersionStillParses) {
  TJournal third = TwoReports();
  third.Version = 3;
  for (TJournalReport& report : third.Reports)
    report.Content.reset();
  const std::string bytes = JournalBytes(kBatch, third);
  EXPECT_EQ(bytes.rfind("ERN-JOURNAL 3 ", 0), 0u);
  bool whole = false;
  EXPECT_EQ(ParseJournal(bytes, &whole), third);
  EXPECT_TRUE(whole);
  // A line of one version never passes for one of the other.
  const std::string mixed =
      JournalHeader(kBatch, 3) + JournalReportLine(kBatch, "r.rpt", kReport, TJournal::kVersion);
  const auto parsed = ParseJournal(mixed, &whole);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->Reports.empty());
  EXPECT_FALSE(whole);
}

// A version this program does not know is no journal it can read.
TEST(JournalBytes, UnknownVersionsAreNotRead) {
  for (const int version : {1, 2, 5}) {
    std::string bytes = JournalBytes(kBatch, TwoReports());
    bytes[std::string_view("ERN-JOURNAL ").size()] = static_cast<char>('0' + version);
    EXPECT_FALSE(ParseJournal(bytes).has_value()) << version;
  }
}

// Tails may be shorter than min(128, size) bytes, never longer.
TEST(JournalBytes, TailsAreTheLastBlockAtMost) {
  const TJournalEntry whole_tail = {"a", true, 300, std::string(128, 'a')};
  const TJournalEntry short_tail = {"b", true, 300, "bb"};
  const TJournalEntry no_tail = {"c", true, 300, ""};
  TJournal journal;
  journal.Reports = {{"r.rpt", kReport, {whole_tail, short_tail, no_tail}, std::nullopt}};
  EXPECT_EQ(ParseJournal(JournalBytes(kBatch, journal)), journal);
  const std::string too_long = JournalHeader(kBatch) + JournalReportLine(kBatch, "r.rpt", kReport) +
                               JournalEntryLine(kBatch, {"d", true, 3, "dddd"});
  bool sound = true;
  ASSERT_TRUE(ParseJournal(too_long, &sound).has_value());
  EXPECT_FALSE(sound);
}

// A journal cut anywhere gives the lines that are whole and no part of the next one.
TEST(JournalBytes, TornAtEveryByte) {
  const TJournal journal = TwoReports();
  const std::string bytes = JournalBytes(kBatch, journal);
  const std::vector<TLineEnd> ends = LineEnds(journal);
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
    ASSERT_EQ(parsed->Reports.size(), ends[line].Reports) << cut;
    if (!parsed->Reports.empty()) {
      EXPECT_EQ(parsed->Reports.back().Entries.size(), ends[line].Entries) << cut;
      EXPECT_EQ(parsed->Reports.back().Content.has_value(), ends[line].Content) << cut;
    }
    EXPECT_EQ(whole, cut == ends[line].At) << cut;
  }
}

// A damaged byte anywhere in a line drops that line and those after it.
TEST(JournalBytes, DamagedLineIsDropped) {
  const std::vector<TJournalEntry> entries = OddEntries();
  const std::string head = JournalHeader(kBatch) + JournalReportLine(kBatch, "r", kReport) +
                           JournalEntryLine(kBatch, entries[0]);
  for (const std::string& next :
       {JournalEntryLine(kBatch, entries[2]), JournalContentLine(kBatch, ContentOf("r", 1))}) {
    for (std::size_t i = 0; i < next.size(); ++i) {
      std::string damaged = next;
      damaged[i] = static_cast<char>(damaged[i] ^ 0x04);
      bool whole = true;
      const auto parsed = ParseJournal(head + damaged, &whole);
      ASSERT_TRUE(parsed.has_value());
      ASSERT_EQ(parsed->Reports.size(), 1u);
      EXPECT_EQ(parsed->Reports[0].Entries, std::vector<TJournalEntry>{entries[0]}) << i;
      EXPECT_FALSE(parsed->Reports[0].Content.has_value()) << i;
      EXPECT_FALSE(whole);
    }
  }
}

// Lines out of their order are damage: an entry or a content before any report, an entry after
// its report's content, a second content.
TEST(JournalBytes, LinesOutOfOrderAreDamage) {
  const TJournalEntry entry = OddEntries()[0];
  const std::string head = JournalHeader(kBatch);
  const std::string report = JournalReportLine(kBatch, "r", kReport);
  const std::string content = JournalContentLine(kBatch, ContentOf("r", 1));
  for (const std::string& bytes : {head + JournalEntryLine(kBatch, entry), head + content,
                                   head + report + content + JournalEntryLine(kBatch, entry),
                                   head + report + content + content}) {
    bool whole = true;
    ASSERT_TRUE(ParseJournal(bytes, &whole).has_value());
    EXPECT_FALSE(whole);
  }
}

// Lines of another batch (what a torn write may leave of an earlier journal) never pass for
// lines of this one.
TEST(JournalBytes, LinesOfAnotherBatchAreNotTaken) {
  const std::string other = JournalBytes(kBatch + 1, TwoReports());
  const std::string mixed = JournalHeader(kBatch) + other.substr(JournalHeader(kBatch + 1).size());
  bool whole = true;
  const auto parsed = ParseJournal(mixed, &whole);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->Reports.empty());
  EXPECT_FALSE(whole);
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

  TJournal written;
  written.Reports = {{"a.rpt", kReport, journal.Entries(), std::nullopt}};
  const auto parsed = ParseJournal(JournalBytes(kBatch, written));
  ASSERT_TRUE(parsed.has_value());
  for (int round = 0; round < 2; ++round) {
    // The second restore finds every file as recorded already.
    EXPECT_EQ(RestoreEntries(parsed->Reports[0].Entries), round == 0);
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
