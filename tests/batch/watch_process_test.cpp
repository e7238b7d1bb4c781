// ern-batch --watch as the staff run it: a process left running over a working folder while
// reports arrive, then stopped as a service manager or a person stops it (SIGTERM; Ctrl+C in its
// console on Windows). Judged by what it leaves on disk, what it printed and its exit status.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <share.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/batch/batch_support.h"
#include "tests/batch/process.h"
#include "tests/support/wait_until.h"
#include "tests/support/work_folder.h"

namespace ern::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Record(int n) {
  return "12.03.2024 08:15:32   42101 " + std::to_string(1000000 + n) +
         " 84951234567      00:03:25";
}

// Windows-1251 bytes of a report of `count` record lines from `first` on, CR LF each.
std::string Report(int first, int count) {
  std::string bytes = W("ВЕЛТ  Отчет о разговорах") + "\r\n";
  for (int i = 0; i < count; ++i)
    bytes += Record(first + i) + "\r\n";
  return bytes;
}

// The record lines of a file's bytes, sorted.
std::vector<std::string> RecordsOf(const std::string& bytes) {
  std::vector<std::string> records;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = std::min(bytes.find("\r\n", start), bytes.size());
    const std::string line = bytes.substr(start, end - start);
    if (line.size() >= 27 && line[2] == '.' && line[5] == '.')
      records.push_back(line);
    start = end + 2;
  }
  std::sort(records.begin(), records.end());
  return records;
}

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// Writes a file bit by bit and holds it open for writing in between, as a slow transfer does.
class TSlowWriter {
 public:
  explicit TSlowWriter(const std::string& path) {
#ifdef _WIN32
    file_ = _wfsopen(Native(path).c_str(), L"ab", _SH_DENYNO);
#else
    file_ = std::fopen(Native(path).c_str(), "ab");
#endif
    if (file_ == nullptr)
      throw std::runtime_error("cannot open " + path);
  }
  ~TSlowWriter() {
    Close();
  }
  TSlowWriter(const TSlowWriter&) = delete;
  TSlowWriter& operator=(const TSlowWriter&) = delete;
  void Write(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
  }
  void Close() {
    if (file_ != nullptr)
      std::fclose(file_);
    file_ = nullptr;
  }

 private:
  std::FILE* file_ = nullptr;
};

class WatchProcessTest : public ::testing::Test {
 protected:
  WatchProcessTest() {
    WriteBytes("Северная/pasport.dat", W("Site=Северная\r\nCell=50\r\nNumber1=42101\r\n"));
    MakeFolders("ОТЧЕТЫ/Новые");
    MakeFolders("ОТЧЕТЫ/Старые");
  }

  // Starts the watcher over the working folder and waits until its start is done.
  TBackgroundProcess& Start(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"--watch", "--settle", "0.5"});
    args.push_back(".");
    watcher_.emplace(BatchProgram(), args);
    EXPECT_TRUE(WaitUntil([&] {
      return watcher_->Out().find("Найдено АТС: 1\n") != std::string::npos;
    })) << watcher_->Out()
        << watcher_->Err();
    return *watcher_;
  }

  // Stops it: it must end with 0, the lock let go, nothing on standard error unless expected
  // (an error's message and path begin its text; the line for the clerk follows them).
  void StopAndExpectClean(const std::string& err = "") {
    watcher_->Stop();
    EXPECT_EQ(watcher_->Wait(60s), 0) << watcher_->Err();
    if (err.empty()) {
      EXPECT_EQ(watcher_->Err(), "");
    } else {
      EXPECT_EQ(watcher_->Err().rfind(err, 0), 0u) << watcher_->Err();
      EXPECT_EQ(Count(watcher_->Err(), err), 1) << watcher_->Err();
    }
    EXPECT_FALSE(Exists("ОТЧЕТЫ/.lock"));
  }

  bool Archived(const std::string& name) { return Exists("ОТЧЕТЫ/Старые/" + name); }

  TWorkFolder folder_;
  std::optional<TBackgroundProcess> watcher_;
};

// A transfer writes the report for two seconds, holding it open all the while: the watcher takes
// it once, whole, after the writer has closed it.
TEST_F(WatchProcessTest, AReportWrittenSlowlyIsTakenWholeOnceItsWriterClosesIt) {
  Start();
  const std::string bytes = Report(0, 200);
  {
    TSlowWriter writer("ОТЧЕТЫ/медленный.rpt");
    constexpr std::size_t kParts = 20;
    const std::size_t part = bytes.size() / kParts;
    for (std::size_t i = 0; i < kParts; ++i) {
      writer.Write(bytes.substr(i * part, i + 1 == kParts ? std::string::npos : part));
      std::this_thread::sleep_for(100ms);  // the transfer's own pace
    }
    // Complete, and held open longer than the settle time: still not taken.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(Archived("медленный.rpt")) << "taken while its writer held it open";
  }
  ASSERT_TRUE(WaitUntil([&] { return Archived("медленный.rpt"); })) << watcher_->Out();
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/медленный.rpt"), bytes);
  EXPECT_EQ(RecordsOf(ReadBytes("ОТЧЕТЫ/Новые/Северная 12.03.2024.rpt")), RecordsOf(bytes));
  StopAndExpectClean();
  EXPECT_EQ(Count(watcher_->Out(), "----- Обработка медленный.rpt\n"), 1) << watcher_->Out();
}

// A transfer writes under another name and renames the finished file into "ОТЧЕТЫ".
TEST_F(WatchProcessTest, AReportRenamedIntoTheFolderIsTaken) {
  Start({"--mode", "exchange"});
  WriteBytes("приход.tmp", Report(0, 30));
  fs::rename(Native("приход.tmp"), Native("ОТЧЕТЫ/приход.rpt"));
  ASSERT_TRUE(WaitUntil([&] { return Archived("приход.rpt"); })) << watcher_->Out();
  EXPECT_EQ(RecordsOf(ReadBytes("ОТЧЕТЫ/Новые/Северная.rpt")), RecordsOf(Report(0, 30)));
  StopAndExpectClean();
  // Each run headed by the date and time; no line of an idle wait.
  EXPECT_EQ(Count(watcher_->Out(), "===== "), 2) << watcher_->Out();
  EXPECT_EQ(Count(watcher_->Out(), "Файлов отчетов нет"), 0) << watcher_->Out();
}

// A report whose name the archive holds is said on standard error, once, and stays pending; the
// one after it goes on; once the staff move the old file away, it is taken.
TEST_F(WatchProcessTest, AFailedReportIsSaidOnceAndTheOthersGoOn) {
  WriteBytes("ОТЧЕТЫ/Старые/двойник.rpt", Report(500, 1));
  WriteBytes("ОТЧЕТЫ/двойник.rpt", Report(0, 10));
  WriteBytes("ОТЧЕТЫ/другой.rpt", Report(10, 10));
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Archived("другой.rpt"); })) << watcher_->Out();
  ASSERT_TRUE(WaitUntil([&] { return !watcher_->Err().empty(); }));
  EXPECT_EQ(watcher_->Err().rfind("I/O error 183.\nОТЧЕТЫ\\двойник.rpt\n", 0), 0u)
      << watcher_->Err();
  EXPECT_TRUE(Exists("ОТЧЕТЫ/двойник.rpt"));
  fs::rename(Native("ОТЧЕТЫ/Старые/двойник.rpt"), Native("двойник.прежний"));
  ASSERT_TRUE(WaitUntil([&] { return Archived("двойник.rpt"); })) << watcher_->Out();
  EXPECT_EQ(RecordsOf(ReadBytes("ОТЧЕТЫ/Новые/Северная 12.03.2024.rpt")), RecordsOf(Report(0, 20)));
  StopAndExpectClean("I/O error 183.\nОТЧЕТЫ\\двойник.rpt\n");
  EXPECT_EQ(Count(watcher_->Out(), "----- Обработка двойник.rpt\n"), 2) << watcher_->Out();
}

// Between the watcher's runs the folder is free: an ordinary run goes ahead (as the window's
// button does). A stop ends an idle watcher at once with 0.
TEST_F(WatchProcessTest, AnOrdinaryRunGoesWhileTheWatcherWaits) {
  Start();
  WriteBytes("ОТЧЕТЫ/первый.rpt", Report(0, 5));
  // The run has ended (its last line is printed before the watcher waits): the lock is free.
  ASSERT_TRUE(WaitUntil([&] {
    return watcher_->Out().find("Обработано файлов отчетов: 1\n") != std::string::npos;
  })) << watcher_->Out();
  const TProcessResult ordinary = RunProcess(BatchProgram(), {"--mode", "date"});
  EXPECT_EQ(ordinary.Status, 0) << ordinary.Err;
  EXPECT_NE(ordinary.Out.find("Файлов отчетов нет\n"), std::string::npos) << ordinary.Out;
  const auto before = std::chrono::steady_clock::now();
  StopAndExpectClean();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
  // Not a terminal: no first line about the folder, the log begins with the start's heading.
  EXPECT_EQ(watcher_->Out().rfind("===== ", 0), 0u) << watcher_->Out();
}

}  // namespace
}  // namespace ern::test
