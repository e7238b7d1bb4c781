// Writing and appending: what a written line consists of, when its bytes reach the file, and the
// end-mark rule of appending.
#include <gtest/gtest.h>

#include <string>

#include "files/fault_platform.h"
#include "files/line_file.h"
#include "tests/support/folder_test.h"
#include "tests/support/work_folder.h"

namespace ern {
namespace {

using test::Exists;
using test::ReadBytes;
using test::TWorkFolder;
using test::WriteBytes;

class LineFileWrite : public testing::Test {
 protected:
  TWorkFolder folder_;
};

TEST_F(LineFileWrite, LinesGetCrLfAndAnEmptyLineIsABareLineEnd) {
  LineFile f;
  f.OpenNew("out.txt");
  f.WriteLine("abc");
  f.WriteLine("");
  f.WriteLine("a\rb\nc");
  f.CloseFile();
  EXPECT_EQ(ReadBytes("out.txt"), "abc\r\n\r\na\rb\nc\r\n");
  EXPECT_EQ(f.GetState(), LineFile::State::Closed);
}

TEST_F(LineFileWrite, ShortLinesStayInTheBufferUntilCloseFile) {
  LineFile f;
  f.OpenNew("out.txt");
  for (int i = 0; i < 3; ++i)
    f.WriteLine(std::string(20, static_cast<char>('a' + i)));
  EXPECT_EQ(ReadBytes("out.txt"), "");
  f.CloseFile();
  EXPECT_EQ(ReadBytes("out.txt"), std::string(20, 'a') + "\r\n" + std::string(20, 'b') + "\r\n" +
                                      std::string(20, 'c') + "\r\n");
}

TEST_F(LineFileWrite, AFullBufferReachesTheFileAtOnce) {
  LineFile f;
  f.OpenNew("out.txt");
  f.WriteLine(std::string(62, 'a'));
  EXPECT_EQ(ReadBytes("out.txt"), "");
  f.WriteLine(std::string(62, 'b'));  // 64 + 64 = 128 bytes
  EXPECT_EQ(ReadBytes("out.txt"), std::string(62, 'a') + "\r\n" + std::string(62, 'b') + "\r\n");
  f.CloseFile();
  EXPECT_EQ(ReadBytes("out.txt").size(), 128u);
}

TEST_F(LineFileWrite, ABufferFullInTheMiddleOfALineIsHandedOverThere) {
  LineFile f;
  f.OpenNew("out.txt");
  f.WriteLine(std::string(300, 'x'));
  EXPECT_EQ(ReadBytes("out.txt"), std::string(256, 'x'));
  f.CloseFile();
  EXPECT_EQ(ReadBytes("out.txt"), std::string(300, 'x') + "\r\n");
}

TEST_F(LineFileWrite, OneWritePer128Bytes) {
  TFaultPlatform counting;
  TScopedPlatform use(counting);
  LineFile f;
  f.OpenNew("out.txt");
  for (int i = 0; i < 64; ++i)
    f.WriteLine("12345678");  // 640 bytes
  EXPECT_EQ(counting.Calls(TFaultPlatform::Op::Write), 5u);
  f.CloseFile();
  EXPECT_EQ(counting.Calls(TFaultPlatform::Op::Write), 5u);  // nothing was left
  EXPECT_EQ(ReadBytes("out.txt").size(), 640u);
}

TEST_F(LineFileWrite, FlushHandsOverNowAndStaysOpen) {
  LineFile f;
  f.OpenNew("out.txt");
  f.WriteLine("abc");
  f.Flush();
  EXPECT_EQ(ReadBytes("out.txt"), "abc\r\n");
  f.WriteLine("d");
  f.Sync();
  EXPECT_EQ(ReadBytes("out.txt"), "abc\r\nd\r\n");
  EXPECT_EQ(f.GetState(), LineFile::State::Writing);
  f.CloseFile();
  EXPECT_EQ(ReadBytes("out.txt"), "abc\r\nd\r\n");
}

TEST_F(LineFileWrite, OpenNewEmptiesAnExistingFileAtOnce) {
  WriteBytes("out.txt", "old contents\r\n");
  LineFile f;
  f.OpenNew("out.txt");
  EXPECT_EQ(ReadBytes("out.txt"), "");
  f.CloseFile();
  EXPECT_EQ(ReadBytes("out.txt"), "");
}

TEST_F(LineFileWrite, DestroyedWithoutCloseLosesOnlyTheBufferedBytes) {
  {
    LineFile f;
    f.OpenNew("out.txt");
    f.WriteLine(std::string(200, 'a'));
  }
  EXPECT_EQ(ReadBytes("out.txt"), std::string(128, 'a'));
  // ... and the file is free again.
  LineFile g;
  g.OpenAppend("out.txt");
  g.CloseFile();
}

// The end a file will have once its buffer is handed over: its size and its last 128 bytes,
// from what was read at the open and written since, the buffer included.
TEST_F(LineFileWrite, KnownEndCountsTheBufferedBytes) {
  const std::string old = std::string(150, 'o');
  WriteBytes("out.txt", old);
  LineFile f;
  f.OpenAppend("out.txt");
  f.WriteLine("abc");  // buffered
  auto end = f.KnownEnd();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->Size, 155u);
  EXPECT_EQ(end->LastBlock, std::string(123, 'o') + "abc\r\n");
  EXPECT_EQ(f.Buffered(), "abc\r\n");
  EXPECT_EQ(ReadBytes("out.txt"), old);
  f.WriteLine(std::string(130, 'n'));  // 128 bytes handed over, 7 buffered
  end = f.KnownEnd();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->Size, 155u + 132u);
  EXPECT_EQ(end->LastBlock, std::string(126, 'n') + "\r\n");
  f.CloseFile();
  EXPECT_EQ(ReadBytes("out.txt").size(), end->Size);
  EXPECT_EQ(ReadBytes("out.txt").substr(end->Size - 128), *end->LastBlock);
}

// A file cut at an end mark in its last block knows only the bytes of that block before the
// mark (107 here, not 128): its end is known again once the bytes written make up for the rest.
TEST_F(LineFileWrite, KnownEndAfterAnEndMarkNeedsTheBytesWrittenSince) {
  WriteBytes("out.txt", std::string(200, 'o') + "\x1A" + std::string(20, 'x'));
  LineFile f;
  f.OpenAppend("out.txt");
  EXPECT_FALSE(f.KnownEnd().has_value());
  f.WriteLine(std::string(17, 'a'));  // 19 bytes buffered: 126 of the last 128 known
  EXPECT_FALSE(f.KnownEnd().has_value());
  f.WriteLine("");  // 21 bytes buffered
  const auto end = f.KnownEnd();
  ASSERT_TRUE(end.has_value());
  f.CloseFile();
  const std::string bytes = ReadBytes("out.txt");
  EXPECT_EQ(bytes.size(), end->Size);
  EXPECT_EQ(bytes.substr(bytes.size() - 128), *end->LastBlock);
}

struct AppendCase {
  const char* title;
  std::string before;
  std::string after_open;  // the file right after OpenAppend
};

class AppendEndMark : public test::TFolderTestWithParam<AppendCase> {};

TEST_P(AppendEndMark, CutsAtTheFirstMarkOfTheLastBlock) {
  const AppendCase& c = GetParam();
  WriteBytes("out.txt", c.before);
  LineFile f;
  f.OpenAppend("out.txt");
  EXPECT_EQ(ReadBytes("out.txt"), c.after_open);  // cut at once, before anything is written
  f.WriteLine("new");
  f.CloseFile();
  EXPECT_EQ(ReadBytes("out.txt"), c.after_open + "new\r\n");
}

std::string WithMarks(std::size_t size, std::initializer_list<std::size_t> marks) {
  std::string s;
  for (std::size_t i = 0; i < size; ++i)
    s += static_cast<char>('0' + i % 10);
  for (const auto m : marks)
    s[m] = '\x1A';
  return s;
}

const AppendCase kAppendCases[] = {
    {"MarksAt200And250Of300", WithMarks(300, {200, 250}),
     WithMarks(300, {200, 250}).substr(0, 200)},
    {"MarkOnlyAt100Of300", WithMarks(300, {100}), WithMarks(300, {100})},
    {"MarkAtFirstByteOfLastBlock", WithMarks(300, {172}), WithMarks(300, {172}).substr(0, 172)},
    {"MarkJustBeforeLastBlock", WithMarks(300, {171}), WithMarks(300, {171})},
    {"MarkIsTheLastByte", WithMarks(300, {299}), WithMarks(300, {299}).substr(0, 299)},
    {"ShortFileMarkAtStart", WithMarks(10, {0, 5}), ""},
    {"ShortFileNoMark", "abc\r\n", "abc\r\n"},
    {"EmptyFile", "", ""},
    {"Exactly128MarkAt0", WithMarks(128, {0}), ""},
    {"Exactly129MarkAt0", WithMarks(129, {0}), WithMarks(129, {0})},
};

INSTANTIATE_TEST_SUITE_P(Bytes, AppendEndMark, testing::ValuesIn(kAppendCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(LineFileWrite, OpenAppendOfAMissingFileCreatesNothing) {
  LineFile f;
  f.OpenAppend("missing.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 2);
  EXPECT_FALSE(Exists("missing.txt"));
  EXPECT_EQ(f.GetState(), LineFile::State::Closed);
}

}  // namespace
}  // namespace ern
