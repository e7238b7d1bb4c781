// The POSIX platform: Windows-1251 names on a UTF-8 disk, names without regard to case, the
// sharing rule, the move that never replaces, and the one table of error numbers.
#include "files/posix/posix_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "files/fault_platform.h"
#include "files/folders.h"
#include "files/line_file.h"
#include "files/posix/errors.h"
#include "files/posix/pattern.h"
#include "files/texts.h"
#include "tests/files/as_user.h"
#include "tests/files/platform_test_support.h"
#include "tests/support/work_folder.h"

namespace ern::test {
namespace {

// Drives LineFile, ListFolder, RenamePath and the platform itself against real files in a work
// folder. Names go into the code under test as Windows-1251 text, made by _w or W, while
// WriteBytes, ReadBytes, Exists and Entries take the disk's UTF-8 spelling and so look at the
// result from outside. Expected failures are asked for with TFailure::Status and read from
// IoStatus as Windows error numbers; direct platform calls return the number. Rules about other
// holders of a file or about permissions are tried with a second LineFile, a forked process or an
// ordinary user's rights.
class Posix : public testing::Test {
 protected:
  TWorkFolder folder_;
};

// --- names ----------------------------------------------------------------------------------

TEST_F(Posix, ANameBuiltFromWindows1251TextReadsAsThatTextOnDisk) {
  ASSERT_TRUE(CreateFolder("ОТЧЕТЫ"_w));
  WriteLineFile("ОТЧЕТЫ\\Ёлка №1 їжак.rpt"_w, "x");
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Ёлка №1 їжак.rpt"}));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Ёлка №1 їжак.rpt"), "x\r\n");
}

TEST_F(Posix, ListedNamesAreWindows1251AndOpenTheirEntry) {
  const char* const kNames[] = {"ОТЧЕТЫ.rpt",     "отчеты.txt", "Ёё",  "ЂђЃѓЉљЊњЌќЋћЏџ",
                                "ЎўЈјҐґЄєЇїІіЅѕ", "a b",        "№€‰", "x.y.z"};
  for (const char* n : kNames)
    WriteBytes(std::string("d/") + n, n);
  ListFolder listing;
  TFolderEntry e;
  std::vector<std::string> seen;
  // Start and Next answer 0 as long as they have filled e. The pattern also takes names without a
  // dot, such as "a b", but "." and ".." must not turn up, as the result has to equal the disk's
  // entries.
  for (auto code = listing.Start("d\\*.*", 0, &e); code == 0; code = listing.Next(&e)) {
    LineFile f;
    f.OpenRead("d\\" + e.Name);
    EXPECT_EQ(f.ReadLine(), U(e.Name));  // the file holds its own name, UTF-8
    seen.push_back(U(e.Name));
  }
  listing.End();
  // Sorted because a folder gives its entries in no promised order.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, Entries("d"));
}

TEST_F(Posix, AnEntryWhoseNameWindows1251CannotWriteIsNotListed) {
  WriteBytes("d/日本.rpt", "j");
  WriteBytes("d/\xFF\xFE.rpt", "not UTF-8");
  WriteBytes("d/a.rpt", "a");
  ListFolder listing;
  TFolderEntry e;
  ASSERT_EQ(listing.Start("d\\*.rpt", 0, &e), 0);
  EXPECT_EQ(e.Name, "a.rpt");
  // 18 is Windows' "no more files": the two other entries are passed over in silence and do not
  // end the listing with an error.
  EXPECT_EQ(listing.Next(&e), 18);
}

TEST_F(Posix, ANameWithTheUndefinedByteOrAForbiddenCharacterCannotBeCreated) {
  // 0x98 is the one byte Windows-1251 leaves undefined. The last name is built with its length, 3,
  // because a plain literal would stop at the zero byte and leave the good name "a".
  const std::string kNames[] = {"a\x98.txt", "a:b", "a<b", "a>b",  "a|b",
                                "a\"b",      "a?b", "a*b", "a\tb", std::string("a\0b", 3)};
  for (const std::string& name : kNames) {
    LineFile f;
    f.OpenNew(name, TFailure::Status);
    EXPECT_EQ(IoStatus(), 123) << name;
    EXPECT_FALSE(CreateFolder(name));
  }
  // The whole folder is looked at, since a name cut short at the bad character would be a stray
  // file too.
  EXPECT_TRUE(Entries(".").empty());
}

TEST_F(Posix, NamesMatchWithoutRegardToCaseLatinAndCyrillic) {
  WriteBytes("отчеты/x.rpt", "abc");
  LineFile f;
  f.OpenRead("ОТЧЕТЫ\\X.RPT"_w);
  EXPECT_EQ(f.ReadLine(), "abc");
  f.CloseFile();
  // A new file goes into the folder as it is spelled on disk, with the spelling given.
  f.OpenNew("Отчеты\\Новый.RPT"_w);
  f.CloseFile();
  EXPECT_EQ(Entries("отчеты"), (std::vector<std::string>{"x.rpt", "Новый.RPT"}));
  // An existing file in another case is that file: emptied, not a second one.
  f.OpenNew("ОТЧЕТЫ\\НОВЫЙ.rpt"_w);
  f.WriteLine("1");
  f.CloseFile();
  EXPECT_EQ(Entries("отчеты"), (std::vector<std::string>{"x.rpt", "Новый.RPT"}));
  EXPECT_EQ(ReadBytes("отчеты/Новый.RPT"), "1\r\n");
  f.OpenAppend("отчеты\\новый.rpt"_w);
  f.WriteLine("2");
  f.CloseFile();
  EXPECT_EQ(ReadBytes("отчеты/Новый.RPT"), "1\r\n2\r\n");
}

TEST_F(Posix, EveryCaseVariantOfEveryLetterNamesTheSameFile) {
  // Each Cyrillic letter pair of the code page, both ways round.
  const std::string lower("абвгдеёжзийклмнопрстуфхцчшщъыьэюяђѓљњќћџўјґєїіѕ"_w);
  const std::string upper("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЂЃЉЊЌЋЏЎЈҐЄЇІЅ"_w);
  // Both strings hold one byte per letter, so index i picks a pair; equal sizes keep upper[i] in
  // range.
  ASSERT_EQ(lower.size(), upper.size());
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const std::string on_disk = std::string("f") + lower[i];
    WriteBytes(U(on_disk), "x");
    EXPECT_EQ(OpenReadCode(std::string("F") + upper[i]), 0) << U(on_disk);
    // Removed before the next round, so that a match can come only from the letter being tried.
    std::filesystem::remove(U(on_disk));
  }
}

TEST_F(Posix, TheExactSpellingNeedsNoSearchOfItsFolder) {
  WriteBytes("d/File.txt", "x");
  chmod("d/File.txt", 0644);
  chmod("d", 0711);  // entries can be reached, the folder cannot be read by others
  // POSIX judges an owner by the owner's bits alone. Under 0711 an ordinary user running the tests
  // could still list this folder; 0311 takes that away and leaves the way through.
  if (geteuid() != 0)
    chmod("d", 0311);
  // The exact spelling opens without reading the folder; another spelling needs the search,
  // which the folder refuses.
  EXPECT_TRUE(test::AsOrdinaryUser(
      [] { return OpenReadCode("d\\File.txt") == 0 && OpenReadCode("d\\FILE.TXT") != 0; }));
  // Gives the owner back the right to list, which emptying the folder needs.
  chmod("d", 0755);
}

TEST_F(Posix, MissingFileAndMissingFolderOnTheWay) {
  MakeFolders("d");
  WriteBytes("f", "x");
  // 2 says that the last part of the path is missing, 3 that a part before it is missing or is no
  // folder.
  EXPECT_EQ(OpenReadCode("d\\missing.txt"), 2);
  EXPECT_EQ(OpenReadCode("missing\\a.txt"), 3);
  EXPECT_EQ(OpenReadCode("f\\a.txt"), 3);  // a file on the way is no folder
  EXPECT_EQ(OpenReadCode(""), 3);
  LineFile n;
  n.OpenNew("missing\\a.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 3);
  EXPECT_FALSE(Exists("missing"));
}

TEST_F(Posix, BothSeparatorsAndDoubledOnesWork) {
  WriteBytes("a/b/c.txt", "x");
  EXPECT_EQ(OpenReadCode("a\\b\\c.txt"), 0);
  EXPECT_EQ(OpenReadCode("a/b/c.txt"), 0);
  EXPECT_EQ(OpenReadCode("a\\\\b\\c.txt"), 0);
  // Enters a, leaves it by ".." and enters again, with the last two parts in another case, so dots
  // and the search for case have to work in one path.
  EXPECT_EQ(OpenReadCode(".\\a\\..\\a\\B\\C.TXT"), 0);
}

TEST_F(Posix, AFolderOpenedAsAFileIsAccessDenied) {
  MakeFolders("B");
  // POSIX lets a folder be opened for reading, so the refusal in round 0 has to be the platform
  // layer's own. The last round spells the folder "b", which must be found as "B" before it can be
  // refused.
  for (int i = 0; i < 3; ++i) {
    LineFile f;
    if (i == 0)
      f.OpenRead("B", TFailure::Status);
    if (i == 1)
      f.OpenNew("B", TFailure::Status);
    if (i == 2)
      f.OpenAppend("b", TFailure::Status);
    EXPECT_EQ(IoStatus(), 5) << i;
    EXPECT_EQ(f.GetState(), LineFile::State::Closed);
  }
}

TEST_F(Posix, APathOf260CharactersIsRefusedAndCreatesNothing) {
  const std::string folders = std::string(100, 'a') + "\\" + std::string(100, 'b') + "\\";
  MakeFolders(std::string(100, 'a') + "/" + std::string(100, 'b'));
  // The folders and their separators take 100 + 1 + 100 + 1 = 202 characters, so 57 more make 259,
  // the longest path accepted. Windows' limit of 260 includes the closing zero.
  const std::string p259 = folders + std::string(57, 'c');
  ASSERT_EQ(p259.size(), 259u);
  LineFile f;
  f.OpenNew(p259);
  f.CloseFile();
  const std::string p260 = folders + std::string(58, 'c');
  f.OpenNew(p260, TFailure::Status);
  EXPECT_EQ(IoStatus(), 3);
  EXPECT_EQ(f.GetState(), LineFile::State::Closed);
  f.OpenAppend(p260, TFailure::Status);
  EXPECT_EQ(IoStatus(), 3);
  // The folder exists and the file does not, so a mere lookup would answer 2; 3 shows that the
  // length is judged first.
  f.OpenRead(p260, TFailure::Status);
  EXPECT_EQ(IoStatus(), 3);
  // Nothing was created: not the long name, and not the name cut to 259 either.
  EXPECT_EQ(Entries(std::string(100, 'a') + "/" + std::string(100, 'b')),
            (std::vector<std::string>{std::string(57, 'c')}));
  // Cyrillic letters count one each, though UTF-8 writes them in two bytes.
  const std::string cyrillic =
      std::string(100, '\xC0') + "\\" + std::string(100, '\xC1') + "\\" + std::string(57, '\xC2');
  // On disk the same path takes 516 bytes, 257 letters of two bytes and 2 separators, so a limit
  // counted in UTF-8 would refuse it.
  ASSERT_EQ(cyrillic.size(), 259u);
  ASSERT_TRUE(CreateFolder(cyrillic.substr(0, 100)));
  // 201 characters are the first folder, the separator and the second folder; CreateFolder makes
  // one level, so the parent comes first.
  ASSERT_TRUE(CreateFolder(cyrillic.substr(0, 201)));
  f.OpenNew(cyrillic);
  f.CloseFile();
  f.OpenNew(cyrillic + "\xC2", TFailure::Status);
  EXPECT_EQ(IoStatus(), 3);
  // Position 101 skips the first separator, and 202 is where the file's 57 letters begin.
  EXPECT_EQ(Entries(U(cyrillic.substr(0, 100)) + "/" + U(cyrillic.substr(101, 100))),
            (std::vector<std::string>{U(cyrillic.substr(202))}));
}

TEST_F(Posix, AttributesOfFilesAndFolders) {
  WriteBytes("f.txt", "x");
  WriteBytes("r.txt", "x");
  chmod("r.txt", 0444);
  WriteBytes(".h", "x");
  MakeFolders("D");
  MakeFolders(".hd");
  TPlatform& p = NativePlatform();
  // A leading dot means hidden, except in "." and "..", which are plain folders. Read-only comes
  // from the missing write bits of mode 0444. A separator at the end is accepted after a folder.
  const struct {
    const char* path;
    std::uint32_t attributes;
  } kCases[] = {
      {"f.txt", attr::kArchive},
      {"F.TXT", attr::kArchive},
      {"r.txt", attr::kArchive | attr::kReadOnly},
      {".h", attr::kArchive | attr::kHidden},
      {"D", attr::kFolder},
      {"d\\", attr::kFolder},
      {".hd", attr::kFolder | attr::kHidden},
      {".", attr::kFolder},
      {"..", attr::kFolder},
      {"D\\..", attr::kFolder},
  };
  for (const auto& c : kCases) {
    std::uint32_t a = 0;
    EXPECT_EQ(p.Attributes(c.path, &a), 0u) << c.path;
    EXPECT_EQ(a, c.attributes) << c.path;
  }
  std::uint32_t a = 0;
  EXPECT_EQ(p.Attributes("missing", &a), 2u);
  EXPECT_EQ(p.Attributes("missing\\x", &a), 3u);
  // The separator at the end demands a folder, so an existing file in that place counts as a
  // broken path.
  EXPECT_EQ(p.Attributes("f.txt\\", &a), 3u);
}

TEST_F(Posix, CreateFolderRefusedByThePlatformCreatesNothing) {
  MakeFolders("locked");
  chmod("locked", 0555);
  // Permission bits do not stop root, so the attempt runs with an ordinary user's rights.
  EXPECT_TRUE(test::AsOrdinaryUser([] { return !CreateFolder("locked\\new"); }));
  EXPECT_FALSE(Exists("locked/new"));
  chmod("locked", 0755);
}

TEST_F(Posix, AFileOnTheWayOfAPatternIsAMissingFolder) {
  WriteBytes("a.txt", "a");
  ListFolder listing;
  TFolderEntry e;
  // 3 and not 18: a listing that cannot begin is told apart from one that finds nothing.
  EXPECT_EQ(listing.Start("a.txt\\*.*", attr::kFolder, &e), 3);
}

TEST_F(Posix, BytesAddedAfterTheEndWasMetStayUnread) {
  // Programs that take no locks may still write to a file that a LineFile reads.
  WriteBytes("f.txt", "abc");
  LineFile f;
  f.OpenRead("f.txt");
  EXPECT_EQ(f.ReadLine(), "abc");
  EXPECT_TRUE(f.AtEnd());
  // The first three bytes stay as they were, so a reader that asked the disk again would find the
  // new text and turn AtEnd to false.
  WriteBytes("f.txt", "abc\r\nmore\r\n");
  EXPECT_TRUE(f.AtEnd());
  EXPECT_EQ(f.ReadLine(), "");
}

// --- sharing --------------------------------------------------------------------------------

TEST_F(Posix, AWriterSharesWithNobodyInThisProcess) {
  LineFile writer;
  writer.OpenNew("x.txt");
  writer.WriteLine("kept");
  writer.Flush();
  LineFile other;
  // 32 is the sharing violation. The same LineFile goes through three refusals, so each has to
  // leave it fit for the next open.
  EXPECT_EQ(OpenReadCode(other, "x.txt"), 32);
  // The hold belongs to the file and not to its spelling; another case must run into it as well.
  EXPECT_EQ(OpenAppendCode(other, "X.TXT"), 32);
  // Opening with O_TRUNC would empty the file before anyone could ask who holds it, so the
  // emptying has to wait until the hold is granted.
  EXPECT_EQ(OpenNewCode(other, "x.txt"), 32);
  EXPECT_EQ(ReadBytes("x.txt"), "kept\r\n");  // the refused OpenNew emptied nothing
  EXPECT_EQ(other.GetState(), LineFile::State::Closed);
  writer.CloseFile();
  other.OpenAppend("x.txt");
  other.CloseFile();
}

TEST_F(Posix, ReadersShareWithReadersOnly) {
  WriteBytes("x.txt", "a\r\n");
  LineFile r1, r2, w;
  r1.OpenRead("x.txt");
  r2.OpenRead("x.txt");
  EXPECT_EQ(r2.ReadLine(), "a");
  w.OpenAppend("x.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 32);
  w.OpenNew("x.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 32);
  r1.CloseFile();
  // Record locks of fcntl belong to the process and fall when any of its descriptors for the file
  // is closed. The close of r1 must not let go of r2's hold in that way.
  w.OpenAppend("x.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 32);  // r2 still reads
  r2.CloseFile();
  w.OpenAppend("x.txt");
  w.CloseFile();
}

TEST_F(Posix, InspectLooksAtAFileHeldForWriting) {
  LineFile writer;
  writer.OpenNew("x.txt");
  writer.WriteLine("seen");
  writer.Flush();
  TPlatform& p = NativePlatform();
  TPlatform::Handle h = 0;
  // Inspect succeeds where OpenRead would get 32. The handle is the caller's to close.
  ASSERT_EQ(p.Open("x.txt", TFileAccess::Inspect, TFileCreation::OpenExisting, &h), 0u);
  char buf[16];
  std::uint32_t got = 0;
  EXPECT_EQ(p.Read(h, buf, sizeof buf, &got), 0u);
  // Of the 16 bytes asked for only the 6 flushed ones arrive, so got, not the buffer's size, says
  // how much of buf is filled.
  EXPECT_EQ(std::string(buf, got), "seen\r\n");
  EXPECT_EQ(p.Close(h), 0u);
  // ... and holding it that way takes nothing from the writer.
  writer.WriteLine("more");
  writer.CloseFile();
  EXPECT_EQ(ReadBytes("x.txt"), "seen\r\nmore\r\n");
}

// Runs child in another process, which signals on its pipe once it holds its file and exits
// when the parent closes the other pipe.
class OtherProcess {
 public:
  template <typename Body>
  explicit OtherProcess(Body body) {
    // One byte travels through ready, y or n for the body's result. Nothing is ever written to
    // done; its closing is the message.
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0)
      throw std::runtime_error("pipe");
    // The child inherits the current folder, so relative names in the body lead to the same files
    // as in the test.
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must drop its own copy of the write end: as long as any copy is open, its read
      // from done cannot meet the end, and it would wait for ever.
      close(done[1]);
      const bool ok = body();
      const char c = ok ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1)
        _exit(2);
      char wait_for;
      // Blocks until the parent's end is closed, when read returns 0. Only an interruption by a
      // signal, -1 with EINTR, starts it again.
      while (read(done[0], &wait_for, 1) < 0 && errno == EINTR) {
      }
      // Leaves without running static destructors or the test runner's exit handlers, which belong
      // to the parent. The kernel closes the descriptors, and that ends the hold.
      _exit(0);
    }
    // Without this close the read below would hang if the child died before it wrote its byte;
    // this way it gets 0 and ok_ stays false.
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char c = 0;
    ok_ = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
  }
  ~OtherProcess() { Stop(); }
  bool Holds() const { return ok_; }
  void Stop() {
    // A second call, as from the destructor after an explicit Stop, finds -1 and does nothing, so
    // done_ is not closed twice.
    if (pid_ <= 0)
      return;
    close(done_);
    int status = 0;
    // Waits until the child is gone, and its hold with it, so that the caller may open the file as
    // soon as Stop returns.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  bool ok_ = false;
};

TEST_F(Posix, AWriterInAnotherProcessHoldsOffEveryOpenAndTheMove) {
  MakeFolders("old");
  OtherProcess other([] {
    // A local object would be destroyed, and its file closed, when the body returns, before the
    // parent has tried anything.
    static LineFile f;  // held until the process ends
    f.OpenNew("x.txt", TFailure::Status);
    f.WriteLine("from the other process");
    f.Flush(TFailure::Status);
    return IoStatus() == 0;
  });
  ASSERT_TRUE(other.Holds());
  LineFile f;
  EXPECT_EQ(OpenReadCode(f, "x.txt"), 32);
  EXPECT_EQ(OpenNewCode(f, "x.txt"), 32);
  EXPECT_EQ(OpenAppendCode(f, "x.txt"), 32);
  // The target name is free and its folder exists, so 32 can come only from the hold on the
  // source.
  RenamePath("x.txt", "old\\x.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 32);
  EXPECT_EQ(ReadBytes("x.txt"), "from the other process\r\n");
  EXPECT_FALSE(Exists("old/x.txt"));
  other.Stop();
  f.OpenAppend("x.txt");
  f.CloseFile();
  RenamePath("x.txt", "old\\x.txt");
  EXPECT_EQ(ReadBytes("old/x.txt"), "from the other process\r\n");
}

TEST_F(Posix, AReaderInAnotherProcessLetsThisOneRead) {
  WriteBytes("x.txt", "a\r\n");
  OtherProcess other([] {
    static LineFile f;
    f.OpenRead("x.txt", TFailure::Status);
    return IoStatus() == 0;
  });
  ASSERT_TRUE(other.Holds());
  LineFile f;
  f.OpenRead("x.txt");
  EXPECT_EQ(f.ReadLine(), "a");
  f.CloseFile();
  // Reading side by side is allowed, but the other process's reader still keeps writers out, even
  // after this process has closed its own.
  f.OpenNew("x.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 32);
  EXPECT_EQ(ReadBytes("x.txt"), "a\r\n");
}

// --- moving ---------------------------------------------------------------------------------

TEST_F(Posix, MoveIntoAnotherFolderKeepsTheContent) {
  // The end mark inside shows that a move carries all the bytes, not just the text a LineFile
  // would read.
  WriteBytes("ОТЧЕТЫ/a.rpt", "bytes\x1A\r\n");
  MakeFolders("ОТЧЕТЫ/Старые");
  RenamePath("ОТЧЕТЫ\\a.rpt"_w, "ОТЧЕТЫ\\Старые\\a.rpt"_w);
  EXPECT_FALSE(Exists("ОТЧЕТЫ/a.rpt"));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/a.rpt"), "bytes\x1A\r\n");
  // Through folders spelled in another case, and keeping the new name's spelling.
  RenamePath("отчеты\\СТАРЫЕ\\A.RPT"_w, "Отчеты\\Б.rpt"_w);
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Б.rpt", "Старые"}));
}

TEST_F(Posix, MoveNeverReplacesAnythingNotEvenACaseVariant) {
  WriteBytes("a.rpt", "a");
  WriteBytes("old/b.rpt", "b");
  WriteBytes("old/Отчет.rpt", "c");
  // POSIX rename replaces an existing file without a word, and to a disk that minds case "B.RPT"
  // is a free name beside "b.rpt". The targets try the exact name, Latin and Cyrillic variants,
  // and the folder itself; 183 is "already exists".
  for (const char* to : {"old\\b.rpt", "OLD\\B.RPT", "old\\ОТЧЕТ.RPT", "old\\отчет.rpt", "old"}) {
    RenamePath("a.rpt", test::W(to), TFailure::Status);
    EXPECT_EQ(IoStatus(), 183) << to;
  }
  EXPECT_EQ(ReadBytes("a.rpt"), "a");
  EXPECT_EQ(ReadBytes("old/b.rpt"), "b");
  EXPECT_EQ(ReadBytes("old/Отчет.rpt"), "c");
  EXPECT_EQ(Entries("old"), (std::vector<std::string>{"b.rpt", "Отчет.rpt"}));
}

TEST_F(Posix, MoveCodesForMissingPaths) {
  WriteBytes("a.rpt", "a");
  MakeFolders("old");
  // 2 is kept for a missing source in an existing folder; a missing folder on either side gives 3,
  // and a target name that cannot be written gives 123.
  const struct {
    const char* from;
    const char* to;
    std::int32_t code;
  } kCases[] = {
      {"missing.rpt", "old\\x.rpt", 2}, {"nofolder\\a.rpt", "old\\x.rpt", 3},
      {"a.rpt", "nofolder\\a.rpt", 3},  {"a.rpt", "old\\deeper\\a.rpt", 3},
      {"a.rpt", "old\\a\x98.rpt", 123},
  };
  for (const auto& c : kCases) {
    RenamePath(c.from, c.to, TFailure::Status);
    EXPECT_EQ(IoStatus(), c.code) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(ReadBytes("a.rpt"), "a");
  EXPECT_TRUE(Entries("old").empty());
}

TEST_F(Posix, MoveOfAFileHeldByALineFileIsASharingViolation) {
  WriteBytes("a.rpt", "a\r\n");
  MakeFolders("old");
  for (const bool writing : {false, true}) {
    LineFile f;
    if (writing) {
      f.OpenAppend("a.rpt");
    } else {
      f.OpenRead("a.rpt");
    }
    // Spelled in another case, so the holder has to be found by the file and not by the name it
    // was opened with.
    RenamePath("A.RPT", "old\\a.rpt", TFailure::Status);
    EXPECT_EQ(IoStatus(), 32) << writing;
    EXPECT_TRUE(Exists("a.rpt"));
    f.CloseFile();
  }
  RenamePath("a.rpt", "old\\a.rpt");
  EXPECT_EQ(ReadBytes("old/a.rpt"), "a\r\n");
}

TEST_F(Posix, MoveOfAReadOnlyFileAndAChangeOfCase) {
  WriteBytes("a.rpt", "a");
  chmod("a.rpt", 0444);
  // POSIX asks for write permission on the folder, not on the file, so mode 0444 is no hindrance.
  RenamePath("a.rpt", "b.rpt");
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"b.rpt"}));
  RenamePath("b.rpt", "B.RPT");  // the file's own name in another case is no other entry
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"B.RPT"}));
}

TEST_F(Posix, RemoveMakeFolderAndFlushes) {
  TPlatform& p = NativePlatform();
  WriteBytes("a.txt", "a");
  EXPECT_EQ(p.MakeFolder("D"), 0u);
  // Any entry of that name in any case is in the way: here the folder "D", on the next line a
  // file.
  EXPECT_EQ(p.MakeFolder("d"), 183u);
  EXPECT_EQ(p.MakeFolder("A.TXT"), 183u);
  EXPECT_EQ(p.MakeFolder("x\\y"), 3u);
  EXPECT_EQ(p.FlushFolder("D\\"), 0u);
  // An empty path stands for the current folder here, whereas opening an empty path as a file
  // gives 3.
  EXPECT_EQ(p.FlushFolder(""), 0u);
  EXPECT_EQ(p.FlushFolder("missing"), 3u);
  // Remove is for files only; the folder is refused with 5 although it is empty, and is still
  // there at the end.
  EXPECT_EQ(p.Remove("D"), 5u);
  EXPECT_EQ(p.Remove("missing"), 2u);
  {
    LineFile f;
    f.OpenRead("a.txt");
    // POSIX itself would unlink a file that is being read, so the platform has to look for holders
    // first.
    EXPECT_EQ(p.Remove("a.txt"), 32u);
  }
  EXPECT_EQ(p.Remove("A.txt"), 0u);
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"D"}));
}

// The same rules where the file system lacks the no-replace rename: a new link, then the old
// name's removal.
class LinkMoves : public Posix {
 protected:
  TPosixPlatform platform_{TPosixOptions{.link_for_moves = true}};
  // Refers to platform_ and so stands after it: members are destroyed in reverse order, and
  // platform_ outlives its use.
  TScopedPlatform use_{platform_};
};

TEST_F(LinkMoves, MoveByLinkKeepsTheRules) {
  WriteBytes("a.rpt", "a");
  WriteBytes("old/B.rpt", "b");
  // A link fails by itself only if the exact name exists. "b.rpt" beside "B.rpt" would succeed on
  // a disk that minds case, so the search for variants is needed on this way too.
  RenamePath("a.rpt", "old\\b.rpt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 183);
  RenamePath("a.rpt", "old\\c.rpt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 0);
  // Between the two steps the file has both names; the old one must be gone when the move reports
  // 0.
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"old"}));
  EXPECT_EQ(ReadBytes("old/c.rpt"), "a");
  {
    LineFile f;
    f.OpenRead("old\\c.rpt");
    RenamePath("old\\c.rpt", "d.rpt", TFailure::Status);
    EXPECT_EQ(IoStatus(), 32);
  }
  RenamePath("old\\c.rpt", "missing\\d.rpt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 3);
  // Neither refusal may leave a second link behind or take away the old name.
  EXPECT_EQ(Entries("old"), (std::vector<std::string>{"B.rpt", "c.rpt"}));
}

// --- devices and pipes ----------------------------------------------------------------------

TEST_F(Posix, ACharacterDeviceGetsEachLineAtOnce) {
  TFaultPlatform counting;
  TScopedPlatform use(counting);
  LineFile f;
  f.OpenAppend("\\dev\\null");
  f.WriteLine("a");
  f.WriteLine("b");
  // On a disk file both lines, 6 bytes in all, would still be waiting in the buffer.
  EXPECT_EQ(counting.Calls(TFaultPlatform::Op::Write), 2u);
  f.CloseFile();
  EXPECT_EQ(counting.Calls(TFaultPlatform::Op::Write), 2u);
  f.OpenNew("\\dev\\null");
  f.WriteLine(std::string(130, 'x'));  // one block as it fills, the rest at the line's end
  // The line and its CR LF are 132 bytes: one write of 128, one of 4, and the two from before make
  // four.
  EXPECT_EQ(counting.Calls(TFaultPlatform::Op::Write), 4u);
  f.CloseFile();
  EXPECT_EQ(IoStatus(), 0);
}

TEST_F(Posix, APipeIsWrittenLikeADiskFileAndAGoneReaderGivesACode) {
  ASSERT_EQ(mkfifo("p", 0644), 0);
  LineFile f;
  f.OpenNew("p", TFailure::Status);  // nobody reads: no waiting, a code
  EXPECT_NE(IoStatus(), 0);
  // O_NONBLOCK lets this open return with no writer there, and lets read return at once from an
  // empty pipe.
  const int reader = open("p", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  f.OpenNew("p");
  f.WriteLine("through the pipe");
  char buf[64];
  // An empty pipe gives -1 or 0 and never waits; any byte here would mean that the line was handed
  // over early.
  EXPECT_LT(read(reader, buf, sizeof buf), 1);  // still in the buffer
  f.CloseFile();
  const ssize_t n = read(reader, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "through the pipe\r\n");
  f.OpenNew("p");  // for writing only: OpenAppend would read the pipe itself
  close(reader);
  // 202 bytes are more than a block, so the write happens inside this call and not only at the
  // close.
  f.WriteLine(std::string(200, 'x'), TFailure::Status);  // the reader is gone: no SIGPIPE death
  EXPECT_EQ(IoStatus(), 109);
  f.CloseFile(TFailure::Status);
  // Takes the code that the close may have left, since it plays no part in this test.
  IoStatus();
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE that was only blocked during the write would still be pending and strike once
  // unblocked, so none may be left.
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST_F(Posix, AFullDeviceGivesDiskFull) {
  LineFile f;
  f.OpenAppend("\\dev\\full");
  // A character device gets the line at its end, so the failure shows here; on a disk file one
  // byte would wait for the close.
  f.WriteLine("x", TFailure::Status);
  EXPECT_EQ(IoStatus(), 112);
  // A failed write does not close the file; that stays the caller's task.
  EXPECT_EQ(f.GetState(), LineFile::State::Writing);
  f.CloseFile();
}

TEST_F(Posix, TooManyOpenFiles) {
  WriteBytes("a.txt", "a");
  // The lowered limit would otherwise stay with the test program, as an ordinary user cannot raise
  // a hard limit again.
  const pid_t pid = fork();
  if (pid == 0) {
    // In a process of its own: use up its descriptors, then open once more.
    const rlimit few{64, 64};
    if (setrlimit(RLIMIT_NOFILE, &few) != 0)
      _exit(2);
    // One open beforehand, so that the sanitizer's type check of the platform call has what it
    // needs before no descriptor is left.
    LineFile f;
    f.OpenRead("missing.txt", TFailure::Status);
    IoStatus();
    std::vector<int> held;
    // Ends when open returns -1, with no descriptor left. They are not closed, as the platform's
    // open must find none free.
    for (int fd; (fd = open("a.txt", O_RDONLY)) >= 0;)
      held.push_back(fd);
    f.OpenRead("a.txt", TFailure::Status);
    // 4 is "too many open files". The verdict travels as the exit status, because a failed
    // expectation in the child would not reach the parent's results.
    _exit(IoStatus() == 4 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Posix, FilesThatTheirPermissionsRefuseAreAccessDenied) {
  WriteBytes("ro.txt", "old");
  chmod("ro.txt", 0444);
  WriteBytes("none.txt", "x");
  chmod("none.txt", 0);
  EXPECT_TRUE(test::AsOrdinaryUser([] {
    LineFile f;
    f.OpenNew("ro.txt", TFailure::Status);
    const bool new_refused = IoStatus() == 5;
    f.OpenAppend("ro.txt", TFailure::Status);
    const bool append_refused = IoStatus() == 5;
    f.OpenRead("none.txt", TFailure::Status);
    const bool read_refused = IoStatus() == 5;
    // Reading the same file succeeds, so the refusals above concern writing and not the file as
    // such.
    f.OpenRead("ro.txt", TFailure::Status);
    return new_refused && append_refused && read_refused && IoStatus() == 0;
  }));
  EXPECT_EQ(ReadBytes("ro.txt"), "old");
}

// --- the tables -----------------------------------------------------------------------------

TEST(PosixErrors, OneTableMapsErrnoToWindowsNumbers) {
  // EWOULDBLOCK is what a lock refused without waiting reports, hence the sharing violation 32.
  // ENOENT is always 2 here, so the 3 for a missing folder has to come from the code that walks
  // the path.
  const struct {
    int err;
    std::uint32_t code;
  } kCases[] = {
      {ENOENT, 2},       {ENOTDIR, 3},        {EACCES, 5},   {EPERM, 5},
      {EMFILE, 4},       {ENFILE, 4},         {ENOSPC, 112}, {EDQUOT, 112},
      {EEXIST, 183},     {EISDIR, 5},         {EROFS, 19},   {EAGAIN, 32},
      {EWOULDBLOCK, 32}, {ENAMETOOLONG, 206}, {EINVAL, 87},  {ENOTEMPTY, 145},
      {EXDEV, 17},       {EBUSY, 170},        {EIO, 1117},   {EPIPE, 109},
      {ELOOP, 31},       {ENXIO, 31},         {0, 0},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(posix::WinErrorOf(c.err), c.code) << c.err;
}

TEST(PosixErrors, CallsGiveTheMappedCodes) {
  TWorkFolder folder;
  MakeFolders("d");
  // The system reports ENOENT for a missing parent, which the table alone would turn into 2.
  EXPECT_EQ(NativePlatform().MakeFolder("d\\x\\y"), 3u);
  EXPECT_EQ(NativePlatform().MakeFolder("D"), 183u);
  char buf[1];
  std::uint32_t got = 0;
  // No descriptor is ever -1, so the read fails in a sure way; 6 is the invalid handle.
  EXPECT_EQ(NativePlatform().Read(-1, buf, 1, &got), 6u);  // EBADF
}

TEST(PosixPatterns, WildcardsAsTheListingMatchesThem) {
  // A dot in the pattern need not be in the name: "*.*" takes "noext" and "a.*" takes "a", though
  // not "ab". "*." takes only names without an extension. "?" stands for exactly one character, so
  // ".txt" does not fit "?.txt", while "*" may stand for none.
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } kCases[] = {
      {"*.*", "a.txt", true},
      {"*.*", "noext", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.*", ".hidden", true},
      {"*", "anything", true},
      {"*.rpt", "X.RPT", true},
      {"*.rpt", "y.rpt", true},
      {"*.rpt", "a.rpt.bak", false},
      {"*.rpt", "rpt", false},
      {"*.rpt", ".rpt", true},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"?.txt", ".txt", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbYcZ", false},
      {"a*", "A", true},
      {"a.*", "a", true},
      {"a.*", "a.b", true},
      {"a.*", "ab", false},
      {"*.", "noext", true},
      {"*.", "a.b", false},
      {"x", "X", true},
      {"x", "xx", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(posix::MatchesPattern(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  }
  EXPECT_TRUE(posix::MatchesPattern("ОТЧЕТ*.rpt"_w, "отчет_1.RPT"_w));
  // In the code page Ё and ё lie 16 apart, but the letters А to Я lie 32 from their small ones, so
  // one fixed step could not fold both.
  EXPECT_TRUE(posix::MatchesPattern("?ЁЖ"_w, "яёж"_w));
}

}  // namespace
}  // namespace ern::test
