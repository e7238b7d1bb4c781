// LineFile when things go wrong: failed reads and hand-overs, misuse of its state, a close that
// fails, and a failure injected at every platform call of a whole append.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "files/fault_platform.h"
#include "files/line_file.h"
#include "tests/support/io_error_of.h"
#include "tests/support/work_folder.h"

namespace ern {
namespace {

using Op = TFaultPlatform::Op;
using test::Exists;
using test::IoErrorOf;
using test::ReadBytes;
using test::TWorkFolder;
using test::WriteBytes;

class LineFileFaults : public testing::Test {
 protected:
  TWorkFolder folder_;
  TFaultPlatform faults_;
  TScopedPlatform use_{faults_};
};

TEST_F(LineFileFaults, AFailedHandOverLosesItsBlockAndTheRestOfTheLineAndStaysOpen) {
  LineFile f;
  f.OpenNew("out.txt");
  faults_.FailAt(Op::Write, 2, winerr::kDiskFull);
  f.WriteLine(std::string(200, 'a'));  // 128 handed over, 72 wait
  EXPECT_EQ(IoStatus(), 0);
  f.WriteLine(std::string(100, 'b'), TFailure::Status);  // the block 72 a + 56 b fails
  EXPECT_EQ(IoStatus(), 112);
  EXPECT_EQ(f.GetState(), LineFile::State::Writing);
  f.WriteLine("c");
  f.CloseFile();
  EXPECT_EQ(ReadBytes("out.txt"), std::string(128, 'a') + "c\r\n");
}

TEST_F(LineFileFaults, AFailedHandOverInRaisingMode) {
  LineFile f;
  f.OpenNew("out.txt");
  faults_.FailAt(Op::Write, 1, winerr::kDiskFull);
  const std::optional<IoError> e = IoErrorOf([&] { f.WriteLine(std::string(130, 'a')); });
  ASSERT_TRUE(e.has_value()) << "nothing raised";
  EXPECT_EQ(e->Code(), 112);
  EXPECT_EQ(e->Message(), "I/O error 112");
  EXPECT_EQ(e->Path(), "out.txt");
  f.CloseFile();
  EXPECT_EQ(ReadBytes("out.txt"), "");  // the rest of that line went with its block
}

TEST_F(LineFileFaults, ACloseWhoseHandOverFailsStaysOpenWithAnEmptyBuffer) {
  LineFile f;
  f.OpenNew("out.txt");
  f.WriteLine("lost");
  faults_.FailAt(Op::Write, 1, winerr::kDiskFull);
  f.CloseFile(TFailure::Status);
  EXPECT_EQ(IoStatus(), 112);
  EXPECT_EQ(f.GetState(), LineFile::State::Writing);
  EXPECT_EQ(faults_.Calls(Op::Close), 0u);
  f.CloseFile();  // nothing left to hand over: released
  EXPECT_EQ(f.GetState(), LineFile::State::Closed);
  EXPECT_EQ(faults_.Calls(Op::Write), 1u);
  EXPECT_EQ(ReadBytes("out.txt"), "");
}

TEST_F(LineFileFaults, AFailedReleaseStillCountsAsClosed) {
  WriteBytes("in.txt", "a\r\n");
  LineFile f;
  f.OpenRead("in.txt");
  faults_.FailAt(Op::Close, 1, winerr::kInvalidHandle);
  f.CloseFile(TFailure::Status);
  EXPECT_EQ(IoStatus(), 6);
  EXPECT_EQ(f.GetState(), LineFile::State::Closed);
  f.CloseFile(TFailure::Status);
  EXPECT_EQ(IoStatus(), 103);
  LineFile w;  // the file was let go all the same
  w.OpenNew("in.txt");
  w.CloseFile();
}

TEST_F(LineFileFaults, AReadFailureEndsTheLineThereAndAtEndAnswersTrueForThatCall) {
  WriteBytes("in.txt", std::string(200, 'a') + "\r\nb\r\n");
  LineFile f;
  f.OpenRead("in.txt");
  faults_.FailAt(Op::Read, 2, winerr::kIoDevice);
  EXPECT_EQ(f.ReadLine(TFailure::Status), std::string(128, 'a'));
  EXPECT_EQ(IoStatus(), 1117);
  faults_.FailAt(Op::Read, 1, winerr::kIoDevice);
  EXPECT_TRUE(f.AtEnd(TFailure::Status));
  EXPECT_EQ(IoStatus(), 1117);
  // The next call reads again and finds the text where it was.
  EXPECT_FALSE(f.AtEnd());
  EXPECT_EQ(f.ReadLine(), std::string(72, 'a'));
  EXPECT_EQ(f.ReadLine(), "b");
  EXPECT_TRUE(f.AtEnd());
}

TEST_F(LineFileFaults, AReadFailureInRaisingMode) {
  WriteBytes("in.txt", "abc");
  LineFile f;
  f.OpenRead("in.txt");
  faults_.FailAt(Op::Read, 1, winerr::kIoDevice);
  EXPECT_THROW(f.ReadLine(), IoError);
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_EQ(f.ReadLine(), "abc");
}

TEST_F(LineFileFaults, ReadingAFileNotOpenForReadingIs104) {
  LineFile f;
  EXPECT_EQ(f.ReadLine(TFailure::Status), "");
  EXPECT_EQ(IoStatus(), 104);
  EXPECT_TRUE(f.AtEnd(TFailure::Status));
  EXPECT_EQ(IoStatus(), 104);
  f.OpenNew("out.txt");
  EXPECT_EQ(f.ReadLine(TFailure::Status), "");
  EXPECT_EQ(IoStatus(), 104);
  const std::optional<IoError> e = IoErrorOf([&] { f.AtEnd(); });
  ASSERT_TRUE(e.has_value()) << "nothing raised";
  EXPECT_EQ(e->Code(), 104);
  EXPECT_EQ(e->Message(), "I/O error 104");
  EXPECT_EQ(faults_.Calls(Op::Read), 0u);
}

TEST_F(LineFileFaults, WritingAFileNotOpenForWritingIs103AndReplacesAPendingCode) {
  WriteBytes("in.txt", "a\r\n");
  LineFile f;
  f.OpenNew("missing\\out.txt", TFailure::Status);  // 3 pending
  f.WriteLine("x", TFailure::Status);
  EXPECT_EQ(IoStatus(), 103);
  f.OpenRead("in.txt");
  f.OpenRead("in.txt");  // an open of an open file passes through closed
  f.WriteLine("x", TFailure::Status);
  EXPECT_EQ(IoStatus(), 103);
  EXPECT_EQ(ReadBytes("in.txt"), "a\r\n");
  for (auto op : {&LineFile::Flush, &LineFile::Sync}) {
    (f.*op)(TFailure::Status);
    EXPECT_EQ(IoStatus(), 103);
  }
  EXPECT_EQ(faults_.Calls(Op::Write), 0u);
  EXPECT_EQ(f.ReadLine(), "a");
}

TEST_F(LineFileFaults, AnOpenOfAnOpenFileClosesItFirstAndThatClosesFailureIsOnlyPending) {
  WriteBytes("in.txt", "in\r\n");
  LineFile f;
  f.OpenNew("out.txt");
  f.WriteLine("lost");
  faults_.FailAt(Op::Write, 1, winerr::kDiskFull);
  f.OpenRead("in.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 112);
  EXPECT_EQ(f.GetState(), LineFile::State::Reading);
  EXPECT_EQ(f.ReadLine(), "in");
  // out.txt was let go: it can be taken for writing again.
  LineFile g;
  g.OpenAppend("out.txt");
  g.CloseFile();
  EXPECT_EQ(faults_.Calls(Op::Open), faults_.Calls(Op::Close) + 1);  // only f is still open
}

TEST_F(LineFileFaults, AnOpenThatFailsLeavesTheFileClosedAndTheOldOneReleased) {
  WriteBytes("in.txt", "in\r\n");
  LineFile f;
  f.OpenRead("in.txt");
  f.OpenRead("missing.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 2);
  EXPECT_EQ(f.GetState(), LineFile::State::Closed);
  EXPECT_EQ(faults_.Calls(Op::Close), 1u);
  EXPECT_EQ(f.Path(), "missing.txt");
}

// A target that is no disk file, device or pipe.
class UnknownKind : public TFaultPlatform {
 public:
  WinError Kind(Handle h, TFileKind* kind) override {
    const WinError e = TFaultPlatform::Kind(h, kind);
    *kind = TFileKind::Unknown;
    return e;
  }
};

TEST(LineFileKinds, WritingToATargetOfUnknownKindIs105AndLeavesItClosed) {
  TWorkFolder folder;
  WriteBytes("x", "old");
  UnknownKind unknown;
  TScopedPlatform use(unknown);
  LineFile f;
  f.OpenNew("x", TFailure::Status);
  EXPECT_EQ(IoStatus(), 105);
  EXPECT_EQ(f.GetState(), LineFile::State::Closed);
  f.OpenAppend("x", TFailure::Status);
  EXPECT_EQ(IoStatus(), 105);
  EXPECT_EQ(unknown.Calls(Op::Open), unknown.Calls(Op::Close));
  EXPECT_EQ(ReadBytes("x"), "old");  // not emptied, nothing cut
  f.OpenRead("x");                   // reading asks nothing of the kind
  EXPECT_EQ(f.ReadLine(), "old");
}

// One append, as the output files get it: a failure injected at each platform call in turn is
// reported with its code, releases every file, and leaves the file in one of the states that
// the steps pass through.
TEST(LineFileFaultLoop, AFailureAtEveryCallOfAnAppendIsReported) {
  const std::string before = std::string(250, 'o') + "\x1A" + std::string(49, 'z');
  const std::string cut = before.substr(0, 250);
  const std::string line(140, 'n');
  const std::set<std::string> allowed = {before, cut, cut + line.substr(0, 128),
                                         cut + line + "\r\n"};
  std::uint64_t n = 1;
  for (;; ++n) {
    TWorkFolder folder;
    WriteBytes("out.rpt", before);
    TFaultPlatform faults;
    TScopedPlatform use(faults);
    faults.FailAt(n, winerr::kGenFailure);
    std::int32_t code = 0;
    try {
      LineFile f;
      f.OpenAppend("out.rpt");
      f.WriteLine(line);
      f.CloseFile();
    } catch (const IoError& e) {
      code = e.Code();
    }
    if (!faults.Fired()) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(ReadBytes("out.rpt"), cut + line + "\r\n");
      break;
    }
    SCOPED_TRACE(testing::Message()
                 << "call " << n << " " << TFaultPlatform::OpName(faults.FiredOp()));
    EXPECT_EQ(code, 31);
    EXPECT_EQ(allowed.count(ReadBytes("out.rpt")), 1u);
    LineFile again;  // nothing is left held: the file can be taken for writing at once
    again.OpenAppend("out.rpt", TFailure::Status);
    EXPECT_EQ(IoStatus(), 0);
  }
  // Open, Kind, Size, Seek, Read, Seek, Truncate, Write, Write, Close.
  EXPECT_EQ(n, 11u);
}

TEST(TFaultPlatform, CountsEveryCallAndFailsOnlyTheChosenOne) {
  TWorkFolder folder;
  TFaultPlatform faults;
  TScopedPlatform use(faults);
  EXPECT_EQ(&ActivePlatform(), &faults);
  faults.FailAt(Op::Attributes, 2, winerr::kAccessDenied);
  std::uint32_t a = 0;
  EXPECT_EQ(ActivePlatform().Attributes(".", &a), 0u);
  EXPECT_EQ(ActivePlatform().MakeFolder("d"), 0u);
  EXPECT_FALSE(faults.Fired());
  EXPECT_EQ(ActivePlatform().Attributes("d", &a), 5u);
  EXPECT_TRUE(faults.Fired());
  EXPECT_EQ(faults.FiredOp(), Op::Attributes);
  EXPECT_EQ(ActivePlatform().Attributes("d", &a), 0u);  // once only
  EXPECT_EQ(faults.Calls(), 4u);
  EXPECT_EQ(faults.Calls(Op::Attributes), 3u);
  EXPECT_EQ(faults.Calls(Op::MakeFolder), 1u);
  faults.ResetCounts();
  EXPECT_EQ(faults.Calls(), 0u);

  faults.FailAt(2, winerr::kDiskFull);  // counted from now, over all operations
  EXPECT_EQ(ActivePlatform().MakeFolder("e"), 0u);
  EXPECT_EQ(ActivePlatform().MakeFolder("f"), 112u);
  EXPECT_FALSE(test::Exists("f"));  // a failed call does nothing
}

TEST(TFaultPlatform, ACallbackRunsAtTheChosenCallAndTheCallGoesAhead) {
  TWorkFolder folder;
  TFaultPlatform faults;
  TScopedPlatform use(faults);
  std::uint64_t seen = 0;
  LineFile f;
  f.OpenNew("out.txt");
  faults.CallAt(2, [&](Op op, std::uint64_t call) {  // the second block's Write
    EXPECT_EQ(op, Op::Write);
    seen = call;
    EXPECT_EQ(ReadBytes("out.txt"), std::string(128, 'x'));  // the first is in the file
  });
  f.WriteLine(std::string(300, 'x'));
  EXPECT_EQ(seen, 5u);  // Open, Kind, Truncate, Write, Write
  f.CloseFile();
  EXPECT_EQ(ReadBytes("out.txt"), std::string(300, 'x') + "\r\n");
}

TEST(TFaultPlatform, ScopedPlatformsNestAndRestore) {
  TPlatform& native = ActivePlatform();
  EXPECT_EQ(&native, &NativePlatform());
  TFaultPlatform outer;
  {
    TScopedPlatform a(outer);
    TFaultPlatform inner(outer);
    {
      TScopedPlatform b(inner);
      EXPECT_EQ(&ActivePlatform(), &inner);
      std::uint32_t attributes = 0;
      ActivePlatform().Attributes(".", &attributes);
      EXPECT_EQ(inner.Calls(), 1u);
      EXPECT_EQ(outer.Calls(), 1u);  // inner forwards to outer
    }
    EXPECT_EQ(&ActivePlatform(), &outer);
  }
  EXPECT_EQ(&ActivePlatform(), &native);
}

}  // namespace
}  // namespace ern
