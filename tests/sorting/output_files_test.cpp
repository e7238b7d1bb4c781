// The output files of a run by their keys: opened for a slot, set aside while their key has no
// slot and brought back as they were, closed where there is no room and reopened at the end they
// were left with, and let go on the error path.
#include "sorting/output_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/io_error.h"
#include "sorting/report_entries.h"
#include "sorting/report_journal.h"
#include "tests/sorting/sorting_support.h"
#include "tests/support/output_files_platform.h"

namespace ern::test {
namespace {

using Op = TFaultPlatform::Op;

// The output files of a run over the platform given, with its journal in memory; the first report
// is under way. The working folder holds "ОТЧЕТЫ" with its subfolders.
struct Files {
  explicit Files(TPlatform& platform) : use(platform), entries(&journal), files(entries) {
    MakeReportFolders();
    journal.BeginBatch();
    journal.Begin("r.rpt", {});
    entries.BeginReport();
    files.Start();
  }
  // The key's file brought into slot, with line written to it (buffered).
  TKeyFile& Open(LineFile& slot, const std::string& utf8_key, const std::string& line) {
    const std::string key = W(utf8_key);
    TKeyFile& file = files.Make(key);
    files.Bring(slot, key, file);
    slot.WriteLine(W(line));
    return file;
  }

  TScopedPlatform use;
  TReportJournal journal;
  TReportEntries entries;
  TOutputFiles files;
};

TEST(OutputFiles, AKeyFindsItsFileWithoutRegardToCase) {
  TWorkFolder folder;
  TFaultPlatform platform;
  Files run(platform);
  TKeyFile& north = run.files.Make(W("Север 01.02.2003"));
  EXPECT_EQ(run.files.Find(W("СЕВЕР 01.02.2003")), &north);
  EXPECT_EQ(U(run.files.Folded()), "СЕВЕР 01.02.2003");
  EXPECT_EQ(&run.files.Make(W("север 01.02.2003")), &north);
  EXPECT_EQ(run.files.Find(W("Север 02.02.2003")), nullptr);
}

// What a slot's first line finds: the file continued at its end (the end-mark rule of appending),
// or created.
TEST(OutputFiles, BringingAFileOpensItForAppending) {
  const struct {
    const char* Name;
    std::optional<std::string> Before;  // UTF-8; none: no such file
    std::string After;
  } kCases[] = {
      {"Missing", std::nullopt, "строка\r\n"},
      {"Complete", "старое\r\n", "старое\r\nстрока\r\n"},
      {"NoLineEnd", "старое", "староестрока\r\n"},
      {"EndMark", "старое\x1Aмусор\r\n", "староестрока\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TWorkFolder folder;
    TFaultPlatform platform;
    Files run(platform);
    if (c.Before)
      WriteBytes(Output("Север"), W(*c.Before));
    LineFile slot;
    run.Open(slot, "Север", "строка");
    slot.CloseFile();
    EXPECT_EQ(U(ReadBytes(Output("Север"))), c.After);
  }
}

// Without the folder nothing opens; nothing is pending either, so the slot's first write is what
// fails: "file not open".
TEST(OutputFiles, AFileThatCannotOpenLeavesTheSlotClosed) {
  TWorkFolder folder;
  TFaultPlatform platform;
  Files run(platform);
  std::filesystem::remove_all(DiskPath("ОТЧЕТЫ/Новые"));
  LineFile slot;
  run.files.Bring(slot, W("Север"), run.files.Make(W("Север")));
  EXPECT_EQ(slot.GetState(), LineFile::State::Closed);
  EXPECT_EQ(IoStatus(), 0);
  try {
    slot.WriteLine("x");
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), rterr::kFileNotOpen);
  }
}

// Set aside means kept open with its buffer: the file comes back to a slot without a platform
// call, its buffered line still in the buffer.
TEST(OutputFiles, AFileSetAsideComesBackAsItWas) {
  TWorkFolder folder;
  TMostOpenPlatform platform(1000);
  Files run(platform);
  LineFile slot;
  TKeyFile& file = run.Open(slot, "Север", "первая");
  const std::uint64_t calls = platform.Calls();
  run.files.PutAway(slot, file);
  EXPECT_TRUE(file.SetAside());
  EXPECT_EQ(slot.GetState(), LineFile::State::Closed);
  LineFile other_slot;
  run.files.Bring(other_slot, W("Север"), file);
  EXPECT_EQ(platform.Calls(), calls) << "neither closed nor opened again";
  EXPECT_FALSE(file.SetAside());
  EXPECT_EQ(U(other_slot.Buffered()), "первая\r\n");
  EXPECT_EQ(ReadBytes(Output("Север")), "");
  other_slot.WriteLine(W("вторая"));
  other_slot.CloseFile();
  EXPECT_EQ(ReadBytes(Output("Север")), FileOf({"первая", "вторая"}));
}

// Where nothing may be set aside, a replaced file is closed; it is reopened at the end it was left
// with, without its last block being read, while it is as the pool left it, and by the rule of
// appending once it has changed.
TEST(OutputFiles, WithoutRoomAFileIsClosedAndReopenedAtItsEnd) {
  TWorkFolder folder;
  TMostOpenPlatform platform(0);
  Files run(platform);
  WriteBytes(Output("Север"), W("старое\r\n"));
  LineFile slot;
  TKeyFile& file = run.Open(slot, "Север", "первая");
  run.files.PutAway(slot, file);
  EXPECT_FALSE(file.SetAside());
  EXPECT_TRUE(file.Left.has_value());
  EXPECT_EQ(slot.GetState(), LineFile::State::Closed);
  EXPECT_EQ(ReadBytes(Output("Север")), FileOf({"старое", "первая"}));

  platform.ResetCounts();
  run.files.Bring(slot, W("Север"), file);
  EXPECT_EQ(platform.Calls(Op::Read), 0u);
  slot.WriteLine(W("вторая"));
  run.files.PutAway(slot, file);
  // Another program appends an end mark and more: the file is no longer as the pool left it.
  WriteBytes(Output("Север"), ReadBytes(Output("Север")) + "\x1A" + W("мусор"));
  run.files.Bring(slot, W("Север"), file);
  slot.WriteLine(W("третья"));
  slot.CloseFile();
  EXPECT_EQ(ReadBytes(Output("Север")), FileOf({"старое", "первая", "вторая", "третья"}));
}

// Refuses to open a file for writing (kTooManyOpenFiles) while `limit` files are open for writing.
class FewOpenFiles : public TOutputFilesPlatform {
 public:
  explicit FewOpenFiles(std::size_t limit) : TOutputFilesPlatform(1000, limit) {}
};

// The system gives no more open files: those set aside are closed to make room (their bytes
// reach their files), and from then on fewer are set aside.
TEST(OutputFiles, ASystemOutOfOpenFilesMakesThoseSetAsideGo) {
  TWorkFolder folder;
  FewOpenFiles platform(3);
  Files run(platform);
  LineFile slot;
  std::vector<TKeyFile*> aside;
  for (const std::string key : {"a", "b", "c"}) {
    aside.push_back(&run.Open(slot, key, "строка " + key));
    run.files.PutAway(slot, *aside.back());
  }
  TKeyFile& d = run.Open(slot, "d", "строка d");
  EXPECT_EQ(platform.Refused, 1);
  EXPECT_EQ(slot.GetState(), LineFile::State::Writing);
  for (const std::string key : {"a", "b", "c"})
    EXPECT_EQ(ReadBytes(Output(key)), FileOf({"строка " + key}));
  for (const TKeyFile* file : aside) {
    EXPECT_FALSE(file->SetAside());
    EXPECT_TRUE(file->Left.has_value());
  }
  // Room for one now: d is set aside, a (brought back) is closed.
  run.files.PutAway(slot, d);
  EXPECT_TRUE(d.SetAside());
  run.files.Bring(slot, "a", *aside[0]);
  run.files.PutAway(slot, *aside[0]);
  EXPECT_FALSE(aside[0]->SetAside());
  EXPECT_EQ(platform.Refused, 1);
}

// Closing the files set aside tries every one; the first failure is raised after. Bytes a failed
// hand-over took with it are an earlier report's unless the report under way has the file's
// entry (whose tail holds them).
TEST(OutputFiles, ClosingThoseSetAsideTriesEveryOneAndTellsWhatWasLost) {
  for (const bool with_entries : {false, true}) {
    SCOPED_TRACE(with_entries ? "with entries" : "without entries");
    TWorkFolder folder;
    TMostOpenPlatform platform(1000);
    Files run(platform);
    std::vector<TKeyFile*> aside;
    for (const std::string key : {"a", "b", "c"}) {
      LineFile slot;
      TKeyFile& file = run.files.Make(key);
      run.files.Bring(slot, key, file);
      if (with_entries)
        run.entries.Take(file, key, &slot, false);
      slot.WriteLine(W("строка"));
      run.files.PutAway(slot, file);
      aside.push_back(&file);
    }
    platform.FailAt(Op::Write, 1, winerr::kDiskFull);
    try {
      run.files.CloseSetAside();
      ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Code(), 112);
    }
    int empty = 0;
    for (const std::string key : {"a", "b", "c"})
      empty += ReadBytes(Output(key)).empty();
    EXPECT_EQ(empty, 1) << "one hand-over failed, the other two went through";
    for (const TKeyFile* file : aside)
      EXPECT_FALSE(file->SetAside());
    EXPECT_EQ(run.files.EarlierBytesLost(), !with_entries);
  }
}

// The error path, on a slot's file and on one set aside alike: where the entries of the report
// are not durable, a file that has one goes without its buffered bytes; any other is closed. A
// failed hand-over of a file without an entry of this report may have lost an earlier report's
// bytes. Every file is closed, and no status is left pending.
TEST(OutputFiles, TheErrorPathLetsEveryFileGo) {
  const struct {
    const char* Name;
    bool EntriesDurable;
    bool HasEntry;
    bool HandOverFails;
    bool BytesReachTheFile;
    bool Kept;
  } kCases[] = {
      {"NotDurableWithEntry", false, true, false, false, true},
      {"NotDurableWithoutEntry", false, false, false, true, true},
      {"DurableWithEntry", true, true, false, true, true},
      {"FailingWithoutEntry", true, false, true, false, false},
      {"FailingWithEntry", true, true, true, false, true},
  };
  for (const auto& c : kCases) {
    for (const bool set_aside : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (set_aside ? ", set aside" : ", in a slot"));
      TWorkFolder folder;
      TMostOpenPlatform platform(1000);
      Files run(platform);
      LineFile slot;
      TKeyFile& file = run.files.Make("a");
      run.files.Bring(slot, "a", file);
      if (c.HasEntry)
        run.entries.Take(file, "a", &slot, false);
      slot.WriteLine(W("строка"));
      if (c.HandOverFails)
        platform.FailAt(Op::Write, 1, winerr::kDiskFull);
      bool kept = false;
      if (set_aside) {
        run.files.PutAway(slot, file);
        kept = run.files.LetGoSetAside(c.EntriesDurable);
        EXPECT_EQ(file.Aside.GetState(), LineFile::State::Closed);
      } else {
        kept = run.files.LetGo(slot, &file, c.EntriesDurable);
        EXPECT_EQ(slot.GetState(), LineFile::State::Closed);
      }
      EXPECT_EQ(kept, c.Kept);
      EXPECT_EQ(IoStatus(), 0);
      EXPECT_EQ(ReadBytes(Output("a")), c.BytesReachTheFile ? FileOf({"строка"}) : "");
    }
  }
}

}  // namespace
}  // namespace ern::test
