// The error model: messages, the pending status, and the two modes of reporting.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "files/folders.h"
#include "files/io_error.h"
#include "files/line_file.h"
#include "tests/support/io_error_of.h"
#include "tests/support/work_folder.h"

namespace ern {
namespace {

using test::IoErrorOf;
using test::TWorkFolder;
using test::WriteBytes;

// Pins down how a failure travels from an operation to its caller. A failure is a code with a
// path: in Status mode it stays pending until IoStatus reads and resets it, and in Raise mode
// FinishIo turns it into an IoError. IoMessage gives the code its text, and ErrorText joins text
// and path for display. The pending code belongs to the thread and outlives a test, so each test
// must read or raise what it leaves behind, or the next one starts with it.
TEST(IoMessage, EveryCodeHasItsText) {
  const struct {
    std::int32_t code;
    const char* message;
  } kCases[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {103, "I/O error 103"},
      {104, "I/O error 104"},
      {105, "I/O error 105"},
      {32, "I/O error 32"},
      {183, "I/O error 183"},
      {112, "I/O error 112"},
      {1, "I/O error 1"},
      {-7, "I/O error -7"},
      {2147483647, "I/O error 2147483647"},
  };
  // A code without a text of its own falls back to "I/O error" and the signed decimal number, as
  // 103 to 105 do although 101 and 106 have texts. IoError must give the same text through Message
  // and what.
  for (const auto& c : kCases) {
    EXPECT_EQ(IoMessage(c.code), c.message);
    const IoError e(c.code, "p");
    EXPECT_EQ(e.Code(), c.code);
    EXPECT_EQ(e.Message(), c.message);
    EXPECT_STREQ(e.what(), c.message);
    EXPECT_EQ(e.Path(), "p");
  }
}

TEST(ErrorText, MessageWithItsFullStopThenEveryByteOfThePathVisible) {
  // A full stop is added unless the message is empty or already ends in one, and a path that is
  // not empty follows on a new line. Control bytes, 0x7f and 0x98 are shown as \x and two
  // lower-case hex digits, while 0x99 and 0xff pass unchanged. The path with a zero byte is built
  // with its length, 4, because a plain literal would end at the zero.
  const struct {
    std::string message, path, shown;
  } kCases[] = {
      {"File not found", "", "File not found."},
      {"File not found", "a\\b.rpt", "File not found.\na\\b.rpt"},
      {"abc.", "p", "abc.\np"},
      {"", "p", "\np"},
      {"I/O error 123", std::string("ab\0c", 4), "I/O error 123.\nab\\x00c"},
      {"x", "\x01\x1f\x7f\x98\x99 \xff", "x.\n\\x01\\x1f\\x7f\\x98\x99 \xff"},
      {"x", "a\nb\rc\x1a", "x.\na\\x0ab\\x0dc\\x1a"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(ErrorText(c.message, c.path), c.shown) << c.shown;
}

TEST(IoStatusMode, ReadingGivesThePendingCodeAndResetsIt) {
  EXPECT_EQ(IoStatus(), 0);
  SetIoStatus(5, "a");
  SetIoStatus(32, "b");  // a later failure replaces an earlier one
  EXPECT_EQ(IoStatus(), 32);
  EXPECT_EQ(IoStatus(), 0);
  // Both codes are gone by now, so raising mode finds nothing to raise.
  EXPECT_NO_THROW(FinishIo(TFailure::Raise));
}

TEST(IoStatusMode, FinishIoInStatusModeRaisesNothing) {
  SetIoStatus(5, "a");
  EXPECT_NO_THROW(FinishIo(TFailure::Status));
  // Status mode left the code unread, so it is still here to collect.
  EXPECT_EQ(IoStatus(), 5);
}

TEST(IoStatusMode, RaisingReadsThePendingCodeWithItsPath) {
  SetIoStatus(183, "x\\y");
  const std::optional<IoError> e = IoErrorOf([&] { FinishIo(TFailure::Raise); });
  ASSERT_TRUE(e.has_value()) << "nothing raised";
  EXPECT_EQ(e->Code(), 183);
  EXPECT_EQ(e->Path(), "x\\y");
  EXPECT_EQ(IoStatus(), 0);  // raising reset it
}

TEST(IoStatusMode, EachThreadHasItsOwnPendingCode) {
  SetIoStatus(5, "main");
  // Starting at -1 shows that the thread really stored its answer, since 0 is the value expected
  // from it.
  std::int32_t seen = -1;
  std::thread other([&] { seen = IoStatus(); });
  other.join();
  EXPECT_EQ(seen, 0);
  // The read in the other thread reset only that thread's code.
  EXPECT_EQ(IoStatus(), 5);
}

class Modes : public testing::Test {
 protected:
  TWorkFolder folder_;
};

TEST_F(Modes, OpenReadOfAMissingFileInBothModes) {
  LineFile f;
  f.OpenRead("missing.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 2);
  EXPECT_EQ(f.GetState(), LineFile::State::Closed);
  // The read above cleared the 2, so this error comes from the second attempt alone.
  const std::optional<IoError> e = IoErrorOf([&] { f.OpenRead("missing.txt"); });
  ASSERT_TRUE(e.has_value()) << "nothing raised";
  EXPECT_EQ(e->Code(), 2);
  EXPECT_EQ(e->Message(), "File not found");
  EXPECT_EQ(e->Path(), "missing.txt");
  EXPECT_EQ(IoStatus(), 0);
}

TEST_F(Modes, CloseFileOfAClosedFileIs103) {
  LineFile f;
  f.CloseFile(TFailure::Status);
  EXPECT_EQ(IoStatus(), 103);
  const std::optional<IoError> e = IoErrorOf([&] { f.CloseFile(); });
  ASSERT_TRUE(e.has_value()) << "nothing raised";
  EXPECT_EQ(e->Code(), 103);
  EXPECT_EQ(e->Message(), "I/O error 103");
}

TEST_F(Modes, RaisingReportsAnUnreadEarlierCodeAfterASuccess) {
  WriteBytes("here.txt", "x\r\n");
  LineFile a;
  a.OpenRead("missing.txt", TFailure::Status);  // 2 stays pending, unread
  LineFile b;
  // succeeds, but the test at its return finds the 2
  const std::optional<IoError> e = IoErrorOf([&] { b.OpenRead("here.txt"); });
  ASSERT_TRUE(e.has_value()) << "nothing raised";
  EXPECT_EQ(e->Code(), 2);
  // The error names the file that a failed to open, although b's call raised it: code and path are
  // kept together.
  EXPECT_EQ(e->Path(), "missing.txt");
  EXPECT_EQ(b.GetState(), LineFile::State::Reading);  // the open itself went through
  EXPECT_EQ(b.ReadLine(), "x");
}

TEST_F(Modes, ASuccessLeavesThePendingCodeAndAFailureReplacesIt) {
  WriteBytes("here.txt", "x\r\n");
  LineFile f;
  f.OpenRead("missing.txt", TFailure::Status);
  // The same LineFile opens successfully, yet the 2 from its failed open must still be waiting.
  f.OpenRead("here.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 2);
  f.OpenRead("missing.txt", TFailure::Status);
  LineFile g;
  g.CloseFile(TFailure::Status);  // 103 replaces 2
  EXPECT_EQ(IoStatus(), 103);
  EXPECT_EQ(IoStatus(), 0);
}

TEST_F(Modes, NoOperationLooksAtThePendingCodeBeforeItRuns) {
  WriteBytes("here.txt", "x\r\ny");
  SetIoStatus(5, "earlier");
  LineFile f;
  f.OpenRead("here.txt", TFailure::Status);
  // Status mode is passed throughout, so the waiting 5 is not raised when a call returns. The
  // second line, "y", has no line end and is still returned whole.
  EXPECT_EQ(f.ReadLine(TFailure::Status), "x");
  EXPECT_EQ(f.ReadLine(TFailure::Status), "y");
  EXPECT_EQ(IoStatus(), 5);
}

TEST_F(Modes, RenamePathInBothModes) {
  WriteBytes("a.txt", "a");
  WriteBytes("b.txt", "b");
  // The target exists, so the rename is refused with 183 and does not replace b.txt. a.txt stays
  // in place, which lets the raising call below fail in the same way.
  RenamePath("a.txt", "b.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 183);
  const std::optional<IoError> e = IoErrorOf([&] { RenamePath("a.txt", "b.txt"); });
  ASSERT_TRUE(e.has_value()) << "nothing raised";
  EXPECT_EQ(e->Code(), 183);
  EXPECT_EQ(e->Message(), "I/O error 183");
  // Of the two paths, the error carries the one being renamed.
  EXPECT_EQ(e->Path(), "a.txt");
}

}  // namespace
}  // namespace ern
