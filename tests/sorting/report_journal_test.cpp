#include "sorting/report_journal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "files/io_error.h"
#include "files/line_file.h"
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

TReportJournal JournalOf(const std::vector<TJournalEntry>& entries) {
  std::string bytes = TReportJournal::SerialiseHeader(W("отчет 1.rpt"), kReport);
  for (const TJournalEntry& e : entries)
    bytes += TReportJournal::SerialiseEntry(e);
  auto journal = TReportJournal::Parse(bytes);
  EXPECT_TRUE(journal.has_value());
  return journal.value_or(TReportJournal{});
}

TEST(ReportJournalBytes, RoundTrip) {
  const TReportJournal journal = JournalOf(OddEntries());
  EXPECT_EQ(journal.ReportName(), W("отчет 1.rpt"));
  EXPECT_EQ(journal.ReportIdentity(), kReport);
  EXPECT_EQ(journal.Entries(), OddEntries());
  bool whole = false;
  const auto again = TReportJournal::Parse(journal.Serialise(), &whole);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(whole);
  EXPECT_EQ(again->ReportIdentity(), kReport);
  EXPECT_EQ(again->Entries(), OddEntries());
}

// The first format's header names the report only; its journals still parse, without identity.
TEST(ReportJournalBytes, HeaderWithoutIdentityStillParses) {
  std::string bytes = TReportJournal::SerialiseHeader("a.rpt");
  EXPECT_EQ(bytes.rfind("ERN-JOURNAL 1 5:a.rpt ", 0), 0u);
  bytes += TReportJournal::SerialiseEntry(OddEntries()[0]);
  const auto journal = TReportJournal::Parse(bytes);
  ASSERT_TRUE(journal.has_value());
  EXPECT_EQ(journal->ReportName(), "a.rpt");
  EXPECT_FALSE(journal->ReportIdentity().has_value());
  EXPECT_EQ(journal->Entries().size(), 1u);
}

// A journal cut anywhere gives the entries that are whole and no part of the next one.
TEST(ReportJournalBytes, TornAtEveryByte) {
  const std::string bytes = JournalOf(OddEntries()).Serialise();
  std::vector<std::size_t> ends = {
      TReportJournal::SerialiseHeader(W("отчет 1.rpt"), kReport).size()};
  for (const TJournalEntry& e : OddEntries())
    ends.push_back(ends.back() + TReportJournal::SerialiseEntry(e).size());
  ASSERT_EQ(ends.back(), bytes.size());
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    bool whole = true;
    const auto journal = TReportJournal::Parse(std::string_view(bytes).substr(0, cut), &whole);
    if (cut < ends[0]) {
      EXPECT_FALSE(journal.has_value()) << cut;
      continue;
    }
    ASSERT_TRUE(journal.has_value()) << cut;
    const auto complete =
        static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin()) -
        1;
    EXPECT_EQ(journal->Entries().size(), complete) << cut;
    EXPECT_EQ(whole, cut == ends[complete]) << cut;
  }
}

// A damaged byte anywhere in an entry drops that entry and those after it.
TEST(ReportJournalBytes, DamagedEntryIsDropped) {
  const std::vector<TJournalEntry> entries = OddEntries();
  const std::string head =
      TReportJournal::SerialiseHeader("r") + TReportJournal::SerialiseEntry(entries[0]);
  const std::string second = TReportJournal::SerialiseEntry(entries[2]);
  for (std::size_t i = 0; i < second.size(); ++i) {
    std::string damaged = second;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x04);
    bool whole = true;
    const auto journal = TReportJournal::Parse(head + damaged, &whole);
    ASSERT_TRUE(journal.has_value());
    EXPECT_EQ(journal->Entries(), std::vector<TJournalEntry>{entries[0]}) << i;
    EXPECT_FALSE(whole);
  }
}

class ReportJournalFiles : public testing::Test {
 protected:
  void SetUp() override { MakeReportFolders(); }
  WorkFolder folder_;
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
  journal.Begin("a.rpt");
  for (const std::string& path : paths)
    journal.Record(path);
  ASSERT_EQ(journal.Entries().size(), 4u);
  EXPECT_FALSE(journal.Entries()[2].Existed);
  EXPECT_EQ(journal.Entries()[0].OldTail, marked.substr(172));

  for (int i = 0; i < 3; ++i) {
    LineFile file;
    file.OpenAppend(paths[static_cast<std::size_t>(i)], Failure::Status);
    if (IoStatus() != 0)
      file.OpenNew(paths[static_cast<std::size_t>(i)]);
    file.WriteLine(std::string(300, 'n'));
    file.CloseFile();
  }
  ASSERT_EQ(ReadBytes(Output("cut")).size(), 502u);

  const auto parsed = TReportJournal::Parse(journal.Serialise());
  ASSERT_TRUE(parsed.has_value());
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(RestoreEntries(parsed->Entries()), 0u);
    EXPECT_EQ(ReadBytes(Output("cut")), marked);
    EXPECT_EQ(ReadBytes(Output("short")), "0123456789");
    EXPECT_EQ(ReadBytes(Output("untouched")), "same");
    EXPECT_FALSE(Exists(Output("new")));
  }
}

// A file that lost bytes in front of its tail cannot come back from the tail: it is left as it
// is, the others are restored, and the restore says so.
TEST_F(ReportJournalFiles, FileShorterThanItsBaseIsLeftAlone) {
  WriteBytes(Output("a"), std::string(200, 'a'));
  WriteBytes(Output("b"), "bbb");
  TReportJournal journal;
  journal.Begin("a.rpt");
  journal.Record(Path("ОТЧЕТЫ\\Новые\\a.rpt"));
  journal.Record(Path("ОТЧЕТЫ\\Новые\\b.rpt"));
  WriteBytes(Output("a"), "short");
  WriteBytes(Output("b"), "bbbbbb");
  EXPECT_EQ(RestoreEntries(journal.Entries()), 31u);
  EXPECT_EQ(ReadBytes(Output("a")), "short");
  EXPECT_EQ(ReadBytes(Output("b")), "bbb");
}

// Once per file and report, names compared as the file system does; the first entry holds.
TEST_F(ReportJournalFiles, OneEntryPerFileWhateverTheCase) {
  WriteBytes(Output("Север"), "old");
  TReportJournal journal;
  journal.Begin("a.rpt");
  journal.Record(Path("ОТЧЕТЫ\\Новые\\Север.rpt"));
  WriteBytes(Output("Север"), "changed");
  journal.Record(Path("ОТЧЕТЫ\\Новые\\СЕВЕР.RPT"));
  ASSERT_EQ(journal.Entries().size(), 1u);
  EXPECT_EQ(journal.Entries()[0].OldTail, "old");
  journal.Begin("b.rpt");
  EXPECT_TRUE(journal.Entries().empty());
}

// The entry is what the file holds on disk, also while a LineFile holds it open for writing.
TEST_F(ReportJournalFiles, SeesAFileHeldOpenForWriting) {
  WriteBytes(Output("a"), "disk\r\n");
  LineFile file;
  file.OpenAppend(Path("ОТЧЕТЫ\\Новые\\a.rpt"));
  file.WriteLine("buffered");
  TReportJournal journal;
  journal.Begin("a.rpt");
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
  journal.Begin("a.rpt");
  try {
    journal.Record(Path("ОТЧЕТЫ\\Новые\\dir.rpt"));
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), 5);
    EXPECT_EQ(e.Path(), Path("ОТЧЕТЫ\\Новые\\dir.rpt"));
  }
  EXPECT_TRUE(journal.Entries().empty());
}

}  // namespace
}  // namespace ern::test
