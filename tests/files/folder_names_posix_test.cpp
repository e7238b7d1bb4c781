// What the POSIX platform keeps of the names of a folder: a name that differs only in case is
// found however it came into the folder after the folder's names were learned, and a folder of
// many files is read once, not for every missing name.
#include "files/posix/folder_names.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/line_file.h"
#include "files/posix/posix_platform.h"
#include "files/texts.h"
#include "tests/support/work_folder.h"

namespace ern {
namespace {

using test::Entries;
using test::MakeFolders;
using test::ReadBytes;
using test::TWorkFolder;
using test::WriteBytes;

// Folders of any size are learned here, so that small ones show what large ones do.
class TFolderNames : public testing::Test {
 protected:
  long Reads() const { return platform_.FolderNameReads(); }

  TWorkFolder folder_;
  TPosixPlatform platform_{TPosixOptions{.learn_from = 0}};
  TScopedPlatform use_{platform_};
};

std::int32_t OpenAppendCode(std::string_view path) {
  LineFile f;
  f.OpenAppend(path, TFailure::Status);
  const std::int32_t code = IoStatus();
  if (f.GetState() == LineFile::State::Writing) {
    f.WriteLine("+");
    f.CloseFile();
  }
  return code;
}

// The ways a name in other case comes into a folder whose names are known already; each is
// found by an append in the system's spelling, which continues that file instead of failing.
struct Arrival {
  const char* Name;
  std::function<void()> Make;  // puts "ОТЧЕТЫ/новые/север.rpt" there, holding "x\r\n"
};

std::vector<Arrival> Arrivals() {
  return {
      {"WrittenByAnotherProgram", [] { WriteBytes("ОТЧЕТЫ/новые/север.rpt", "x\r\n"); }},
      {"MovedInFromAnotherFolder",
       [] {
         WriteBytes("elsewhere/север.rpt", "x\r\n");
         std::filesystem::rename(std::filesystem::path(u8"elsewhere/север.rpt"),
                                 std::filesystem::path(u8"ОТЧЕТЫ/новые/север.rpt"));
       }},
      {"RenamedWithinTheFolder",
       [] {
         WriteBytes("ОТЧЕТЫ/новые/tmp", "x\r\n");
         std::filesystem::rename(std::filesystem::path(u8"ОТЧЕТЫ/новые/tmp"),
                                 std::filesystem::path(u8"ОТЧЕТЫ/новые/север.rpt"));
       }},
      {"FolderReplacedByAnother",
       [] {
         std::filesystem::remove_all(std::filesystem::path(u8"ОТЧЕТЫ/новые"));
         WriteBytes("ОТЧЕТЫ/новые/север.rpt", "x\r\n");
       }},
      {"FolderMovedAwayAndAnotherInItsPlace",
       [] {
         std::filesystem::rename(std::filesystem::path(u8"ОТЧЕТЫ/новые"),
                                 std::filesystem::path(u8"ОТЧЕТЫ/прежние"));
         WriteBytes("ОТЧЕТЫ/новые/север.rpt", "x\r\n");
       }},
      {"ParentMovedAwayAndAnotherInItsPlace",
       [] {
         std::filesystem::rename(std::filesystem::path(u8"ОТЧЕТЫ"),
                                 std::filesystem::path(u8"ПРЕЖНИЕ"));
         WriteBytes("ОТЧЕТЫ/новые/север.rpt", "x\r\n");
       }},
  };
}

class NameArrival : public TFolderNames, public testing::WithParamInterface<Arrival> {};

TEST_P(NameArrival, IsFoundInOtherCase) {
  MakeFolders("ОТЧЕТЫ/новые");
  WriteBytes("ОТЧЕТЫ/новые/юг.rpt", "");
  // The folder's names are learned: the name is missing.
  EXPECT_EQ(OpenAppendCode("ОТЧЕТЫ\\Новые\\Север.rpt"_w), 2);
  GetParam().Make();
  EXPECT_EQ(OpenAppendCode("ОТЧЕТЫ\\Новые\\Север.rpt"_w), 0);
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/новые/север.rpt"), "x\r\n+\r\n");
  // A new file beside it is no variant of it, and is created as spelled.
  LineFile f;
  f.OpenNew("ОТЧЕТЫ\\Новые\\Восток.rpt"_w);
  f.CloseFile();
  EXPECT_EQ(OpenAppendCode("ОТЧЕТЫ\\НОВЫЕ\\ВОСТОК.RPT"_w), 0);
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/новые/Восток.rpt"), "+\r\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, NameArrival, testing::ValuesIn(Arrivals()),
                         [](const auto& info) { return std::string(info.param.Name); });

// A folder of many files is read once to learn its names; from then on neither a missing name
// nor a file created under it needs the folder learned again, and a file made is known at once.
TEST_F(TFolderNames, AFolderIsReadOnceForManyMissingNames) {
  for (int i = 0; i < 2000; ++i)
    WriteBytes("ОТЧЕТЫ/Новые/старый " + std::to_string(i) + ".rpt", "");
  // Both folders on the way are learned: "ОТЧЕТЫ" for the other spelling of "Новые".
  EXPECT_EQ(OpenAppendCode("ОТЧЕТЫ\\НОВЫЕ\\первый.rpt"_w), 2);
  const long reads = Reads();
  for (int i = 0; i < 100; ++i) {
    const std::string path = std::string("ОТЧЕТЫ\\Новые\\Ключ "_w) + std::to_string(i) + ".rpt";
    EXPECT_EQ(OpenAppendCode(path), 2);
    LineFile f;
    f.OpenNew(path);
    f.WriteLine("1");
    f.CloseFile();
    // Every new file is known at once: another spelling of it continues it.
    EXPECT_EQ(OpenAppendCode(std::string("ОТЧЕТЫ\\НОВЫЕ\\КЛЮЧ "_w) + std::to_string(i) + ".RPT"),
              0);
  }
  EXPECT_EQ(Reads(), reads);
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые").size(), 2100u);
}

// A small folder is read at every question rather than learned, until it has been asked about
// many times; a large one is learned at once.
TEST_F(TFolderNames, LargeFoldersAndFoldersAskedOftenAreLearned) {
  TPosixPlatform platform;
  TScopedPlatform use(platform);
  WriteBytes("small/a.txt", "");
  for (int i = 0; i < 1000; ++i)
    WriteBytes("large/" + std::string(40, 'x') + std::to_string(i), "");
  const long reads = platform.FolderNameReads();
  EXPECT_EQ(OpenAppendCode("small\\b.txt"), 2);
  EXPECT_EQ(OpenAppendCode("small\\c.txt"), 2);
  EXPECT_EQ(platform.FolderNameReads(), reads);
  EXPECT_EQ(OpenAppendCode("large\\b.txt"), 2);
  EXPECT_EQ(OpenAppendCode("large\\c.txt"), 2);
  EXPECT_EQ(platform.FolderNameReads(), reads + 1);
  // Asked about again and again, the small folder is learned once too, and still finds a file
  // made after that in another case.
  for (int i = 0; i < posix::TFolderNames::kAsksToLearn; ++i)
    EXPECT_EQ(OpenAppendCode("small\\d" + std::to_string(i) + ".txt"), 2);
  EXPECT_EQ(platform.FolderNameReads(), reads + 2);
  WriteBytes("small/New.txt", "");
  EXPECT_EQ(OpenAppendCode("small\\NEW.TXT"), 0);
}

// Switched off, every missing name is answered by a read of its folder, with the same results.
TEST_F(TFolderNames, SwitchedOffTheFolderIsReadEveryTime) {
  WriteBytes("d/a.txt", "");
  TPosixPlatform platform{TPosixOptions{.folder_names = false, .learn_from = 0}};
  TScopedPlatform use(platform);
  EXPECT_EQ(OpenAppendCode("d\\b.txt"), 2);
  WriteBytes("d/b.txt", "");
  EXPECT_EQ(OpenAppendCode("d\\B.TXT"), 0);
  EXPECT_EQ(platform.FolderNameReads(), 0);
}

// A child process has a watch of its own: what it asks does not take away what the parent has
// yet to learn.
TEST_F(TFolderNames, AChildProcessDoesNotTakeTheParentsNews) {
  WriteBytes("d/a.txt", "");
  EXPECT_EQ(OpenAppendCode("d\\B.TXT"), 2);
  const pid_t pid = fork();
  if (pid == 0) {
    WriteBytes("d/b.txt", "x\r\n");
    const bool ok = OpenAppendCode("d\\C.TXT") == 2 && OpenAppendCode("d\\b.TXT") == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(OpenAppendCode("d\\B.TXT"), 0);
  EXPECT_EQ(ReadBytes("d/b.txt"), "x\r\n+\r\n+\r\n");
}

}  // namespace
}  // namespace ern
