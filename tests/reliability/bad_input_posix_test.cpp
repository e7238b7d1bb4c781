// Bad conditions that need another process or the system's help: a report that another process
// is writing, a full disk, an output file that may not be written.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "exchanges/discovery.h"
#include "files/io_error.h"
#include "files/platform.h"
#include "sorting/report_run.h"
#include "sorting/start_up.h"
#include "tests/reliability/reliability_support.h"
#include "tests/sorting/sorting_support.h"
#include "tests/support/io_error_of.h"

namespace ern::test {
namespace {

// A report held open for writing by another process, with the sharing rule's lock: the open of
// the report fails with 32, the run ends, the report stays pending and leaves no trace.
TEST(BadConditions, ReportThatAnotherProcessIsWriting) {
  TWorkFolder folder;
  TScenario s = MixedScenario();
  Lay(s);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(ready[0]);
    close(done[1]);
    TPlatform::Handle h = 0;
    const WinError e = NativePlatform().Open(W("ОТЧЕТЫ\\b.rpt"), TFileAccess::Write,
                                             TFileCreation::OpenExisting, &h);
    char byte = e == 0 ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    (void)!read(done[0], &byte, 1);  // holds the file until the test is done
    _exit(0);
  }
  close(ready[1]);
  close(done[0]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  EXPECT_EQ(StartAndRun(s.Mode), 32);
  close(done[1]);
  int status = 0;
  waitpid(writer, &status, 0);
  close(ready[0]);
  EXPECT_TRUE(Exists("ОТЧЕТЫ/b.rpt"));
  ExpectEveryLineOnce(s, {.AllArchived = false, .Clean = true});
  // Once the writer is gone, the next run finishes the work.
  EXPECT_EQ(StartAndRun(s.Mode), std::nullopt);
  ExpectEveryLineOnce(s, {.AllArchived = true, .Clean = true});
}

// The working folder on a small file system of its own (a tmpfs of the size that `options`
// gives), mounted below a temporary folder; skipped where this process may not mount one.
class SmallDisk : public testing::Test {
 protected:
  explicit SmallDisk(const char* options) : options_(options) {}
  void SetUp() override {
    mount_point_ = folder_.Root() / "disk";
    std::filesystem::create_directory(mount_point_);
    if (mount("ern-test", mount_point_.c_str(), "tmpfs", 0, options_) != 0)
      GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    mounted_ = true;
    std::filesystem::current_path(mount_point_);
  }
  void TearDown() override {
    if (mounted_) {
      std::filesystem::current_path(folder_.Root());
      umount(mount_point_.c_str());
    }
  }
  static std::uint64_t FreeBytes() {
    struct statvfs st {};
    statvfs(".", &st);
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  }
  const char* options_;
  TWorkFolder folder_;
  std::filesystem::path mount_point_;
  bool mounted_ = false;
};

// A full disk: the working folder on a file system of 256 KiB that the outputs overflow. The
// run ends with 112 and leaves no trace; the journal, the restore and the lock need no space
// beyond what they had.
class FullDisk : public SmallDisk {
 protected:
  FullDisk() : SmallDisk("size=256k") {}
};

TEST_F(FullDisk, RunEndsWith112AndLeavesNoTrace) {
  TScenario s;
  s.Mode = 1;
  std::string small = "01.03.2024 a record line of the first report\r\n";
  std::string big;
  for (int i = 0; big.size() < 200 * 1024; ++i)
    big += "0" + std::to_string(1 + i % 9) + ".03.2024 " + std::string(100, 'x') + "\r\n";
  s.Reports = {{"a.rpt", small}, {"b.rpt", big}};
  s.Before["01.03.2024"] = "old\r\n";
  Lay(s);
  EXPECT_EQ(StartAndRun(1), 112);
  EXPECT_TRUE(Exists("ОТЧЕТЫ/b.rpt"));
  ExpectEveryLineOnce(s, {.AllArchived = false, .Clean = true});
}

// A disk that the run fills, at many levels of what is left free: whatever write meets the full
// disk (a line, the journal, a restore of a tail an end mark had cut), the failed run leaves no
// line of a pending report in the outputs and no journal, so the restore took nothing it did not
// give back; with room again, the next run sorts every report once.
class FullDiskAtEveryLevel : public SmallDisk {
 protected:
  FullDiskAtEveryLevel() : SmallDisk("size=1m") {}
};

TEST_F(FullDiskAtEveryLevel, AFailedRunLeavesNoLineOfAPendingReport) {
  TScenario s = LargeScenario(24, 120);
  // Old outputs that an end mark cuts: putting them back writes bytes the append took away.
  for (int day = 1; day <= 28; day += 3) {
    const std::string key = (day < 10 ? "0" : "") + std::to_string(day) + ".01.2024";
    s.Before[key] = "old line " + key + "\r\n\x1A" + std::string(40, 'm');
  }
  constexpr int kLevels = 26;
  std::uint64_t room = 0;
  for (int level = 0; level < kLevels; ++level) {
    for (const std::string& name : Entries("."))
      std::filesystem::remove_all(name);
    Lay(s);
    if (level == 0) {
      room = FreeBytes();
      ASSERT_GT(room, 200 * 1024u) << "the reports leave too little room to fill";
    }
    // From a disk with nearly no room left to one with nearly all of it.
    const std::uint64_t leave = room * static_cast<std::uint64_t>(level) / kLevels + 4096;
    const std::uint64_t fill = FreeBytes() > leave ? FreeBytes() - leave : 0;
    {
      std::ofstream filler("filler", std::ios::binary);
      const std::string block(4096, 'f');
      for (std::uint64_t done = 0; done + block.size() <= fill; done += block.size())
        filler << block;
    }
    SCOPED_TRACE("level " + std::to_string(level) + ", " + std::to_string(FreeBytes()) +
                 " bytes free");
    const std::optional<int> failed = StartAndRun(s.Mode);
    if (failed.has_value()) {
      EXPECT_EQ(*failed, 112);
    }
    std::filesystem::remove("filler");
    ExpectEveryLineOnce(s, {.AllArchived = !failed.has_value(), .Clean = true});
    EXPECT_EQ(StartAndRun(s.Mode), std::nullopt);
    ExpectEveryLineOnce(s, {.AllArchived = true, .Clean = true});
    if (HasFailure())
      break;
  }
}

namespace fs = std::filesystem;

// Every file below the working folder with its bytes, and every folder.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(fs::current_path())) {
    const std::string path = entry.path().lexically_relative(fs::current_path()).string();
    tree[path] = entry.is_directory() ? "<folder>" : ReadBytes(path);
  }
  return tree;
}

void SetModes(fs::perms folders, fs::perms files) {
  for (const auto& entry : fs::recursive_directory_iterator(fs::current_path()))
    fs::permissions(entry.path(), entry.is_directory() ? folders : files);
  fs::permissions(fs::current_path(), folders);
}

// Runs check in a child that is an ordinary user (root may change any folder); true when the
// child says the check held.
bool AsUserWithoutRights(const std::function<bool()>& check) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(3);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An output file that may not be written (read-only, for a user who is not root): the append
// fails with 5, so the first write fails with 103; the run ends and leaves no trace.
TEST(BadConditions, ReadOnlyOutputFile) {
  TWorkFolder folder;
  TScenario s = MixedScenario();
  Lay(s);
  SetModes(fs::perms::all, fs::perms(0666));
  fs::permissions(DiskPath("ОТЧЕТЫ/Новые/02.01.2024.rpt"), fs::perms(0444));
  const bool ended_with_103 = AsUserWithoutRights([&] {
    const auto code = StartAndRun(s.Mode);
    return code.has_value() && *code == 103;
  });
  EXPECT_TRUE(ended_with_103) << "the run did not end with 103";
  ExpectEveryLineOnce(s, {.AllArchived = false, .Clean = true});
  // The report in progress is the one that met the file; those before it are archived.
  EXPECT_FALSE(Entries("ОТЧЕТЫ/Старые").size() == s.Reports.size());
}

// A working folder the user may read but not change: the start says nothing; a run with no
// report ends normally, and one with reports ends at the first change it cannot make, with a
// path the user knows (the folder "ОТЧЕТЫ", or a report), and changes nothing.
TEST(BadConditions, WorkingFolderThatMayNotBeChanged) {
  for (const bool with_reports : {false, true}) {
    SCOPED_TRACE(with_reports ? "with reports" : "without reports");
    TWorkFolder folder;
    TScenario s = MixedScenario();
    if (!with_reports)
      s.Reports.clear();
    Lay(s);
    const auto before = Snapshot();
    SetModes(fs::perms(0555), fs::perms(0444));
    const bool held = AsUserWithoutRights([&] {
      TMainState state;
      TMemoryLog log;
      try {
        StartUp(state, log);
      } catch (const IoError& e) {
        std::fprintf(stderr, "start-up: %s\n", e.what());
        return false;
      }
      state.SortMode = s.Mode;
      try {
        ProcessReports(state, log);
        return !with_reports && U(log.Lines.back()) == "Файлов отчетов нет";
      } catch (const IoError& e) {
        const std::string path = U(e.Path());
        std::fprintf(stderr, "run: %s %s\n", e.what(), path.c_str());
        return with_reports && e.Code() == 5 &&
               (path == "ОТЧЕТЫ" || (path.rfind("ОТЧЕТЫ\\", 0) == 0 && path.ends_with(".rpt")));
      }
    });
    SetModes(fs::perms::all, fs::perms(0666));
    EXPECT_TRUE(held);
    EXPECT_EQ(Snapshot(), before);
  }
}

// Folders that may be changed but not read: taking them for empty would pass their reports and
// exchanges over. The run ends with 5 and "ОТЧЕТЫ"; the discovery with 5 and the working folder.
TEST(BadConditions, FoldersThatCannotBeRead) {
  TWorkFolder folder;
  TScenario s = MixedScenario();
  Lay(s);
  WriteBytes("Север/pasport.dat", W("Site=Север\r\nCell=50\r\nNumber1=12345\r\n"));
  const auto before = Snapshot();
  fs::permissions(DiskPath("ОТЧЕТЫ"), fs::perms(0333));
  const bool run_held = AsUserWithoutRights([&] {
    TMemoryLog log;
    const std::optional<IoError> e = IoErrorOf([&] { ProcessReports(Register({}, s.Mode), log); });
    return e.has_value() && e->Code() == 5 && U(e->Path()) == "ОТЧЕТЫ";
  });
  fs::permissions(DiskPath("ОТЧЕТЫ"), fs::perms::all);
  fs::permissions(fs::current_path(), fs::perms(0333));
  const std::string here = W(fs::current_path().string());
  const bool discovery_held = AsUserWithoutRights([&] {
    TMainState state;
    TMemoryLog log;
    const std::optional<IoError> e = IoErrorOf([&] { FindExchanges(state, log); });
    return e.has_value() && e->Code() == 5 && e->Path() == here && log.Lines.empty();
  });
  fs::permissions(fs::current_path(), fs::perms::all);
  EXPECT_TRUE(run_held);
  EXPECT_TRUE(discovery_held);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace ern::test
