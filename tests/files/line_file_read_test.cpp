// Reading: where lines end, where the text of a file ends, and what AtEnd answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/fault_platform.h"
#include "files/line_file.h"
#include "tests/support/folder_test.h"
#include "tests/support/work_folder.h"

namespace ern {
namespace {

using test::TWorkFolder;
using test::WriteBytes;

// Checks what LineFile gives back from files whose bytes are set exactly. A table of byte strings
// runs through ReadAll, while the single tests call ReadLine and AtEnd themselves to settle what
// happens past the end and when AtEnd is left out. The tests that count reads install a
// TFaultPlatform before OpenRead, so that the count covers the whole life of the file.
struct ReadCase {
  const char* title;
  std::string bytes;
  std::vector<std::string> lines;
};

// Reads every line the way the callers do: while not AtEnd, ReadLine.
std::vector<std::string> ReadAll(const std::string& path) {
  LineFile f;
  f.OpenRead(path);
  std::vector<std::string> lines;
  while (!f.AtEnd()) {
    lines.push_back(f.ReadLine());
    // Leaving with 10001 lines makes the caller's comparison fail; the largest text here has 101.
    if (lines.size() > 10000)
      break;  // a reader that never ends is a fault, not a hang
  }
  f.CloseFile();
  return lines;
}

class ReadLines : public test::TFolderTestWithParam<ReadCase> {};

TEST_P(ReadLines, GivesTheLinesAndThenAtEnd) {
  const ReadCase& c = GetParam();
  WriteBytes("f.txt", c.bytes);
  EXPECT_EQ(ReadAll("f.txt"), c.lines);
  EXPECT_EQ(IoStatus(), 0);
}

// Kept apart from the literals because a hex escape takes all hex digits after it: "\x1Acd" would
// be one oversized character, not a mark and two letters.
const std::string kEnd(1, '\x1A');

// An LF belongs to a line end only straight after a CR, so "a\n\rb" gives "a\n" and "b". The long
// cases aim at the 128-byte block: after 127 x's the CR is the block's last byte, and only the
// next block tells whether an LF follows; 126 x's and CR LF fill the block exactly, so the mark
// opens the second. {} means no line at all, {""} one empty line.
const ReadCase kReadCases[] = {
    {"CrLfLines", "abc\r\ndef\r\n", {"abc", "def"}},
    {"LastLineWithoutEnd", "abc\r\ndef", {"abc", "def"}},
    {"LoneCrEndsALine", "a\rb", {"a", "b"}},
    {"LoneLfStaysInTheLine", "a\nb\r\n", {"a\nb"}},
    {"CrCrLfGivesAnEmptyLine", "a\r\r\nb", {"a", "", "b"}},
    {"OnlyALineEnd", "\r\n", {""}},
    {"EmptyFile", "", {}},
    {"EndMarkFirst", kEnd + "abc\r\n", {}},
    {"EndMarkEndsTheText", "ab" + kEnd + "cd\r\n", {"ab"}},
    {"EndMarkAfterLineEnd", "ab\r\n" + kEnd + "cd\r\n", {"ab"}},
    {"LfCrIsLfInLineThenEnd", "a\n\rb", {"a\n", "b"}},
    {"ZeroAndControlBytesBelongToTheLine",
     std::string("a\0b\tc\x1b", 6) + "\r\n",
     {std::string("a\0b\tc\x1b", 6)}},
    {"LfLfOnly", "\n\n", {"\n\n"}},
    {"CrOnly", "\r", {""}},
    {"CrCr", "\r\r", {"", ""}},
    {"CrAtBlockEndLfInNextBlock",
     std::string(127, 'x') + "\r\n" + "y",
     {std::string(127, 'x'), "y"}},
    {"CrLastByteOfBlockThenEndOfFile", std::string(127, 'x') + "\r", {std::string(127, 'x')}},
    {"CrAtBlockEndThenEndMark",
     std::string(127, 'x') + "\r" + kEnd + "zz",
     {std::string(127, 'x')}},
    {"LineOf1000Bytes", std::string(1000, 'q') + "\r\nz", {std::string(1000, 'q'), "z"}},
    {"EndMarkAtBlockStart",
     std::string(126, 'x') + "\r\n" + kEnd + "tail",
     {std::string(126, 'x')}},
    {"Cyrillic",
     "\xCE\xD2\xD7\xC5\xD2\r\n\xF2\xE5\xF1\xF2",
     {"\xCE\xD2\xD7\xC5\xD2", "\xF2\xE5\xF1\xF2"}},
};

// The title becomes part of the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Bytes, ReadLines, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(LineFileRead, AtEndAfterTheLastLineAndReadLineAfterThatGivesEmpty) {
  TWorkFolder folder;
  WriteBytes("f.txt", "abc\r\ndef\r\n");
  LineFile f;
  f.OpenRead("f.txt");
  EXPECT_EQ(f.ReadLine(), "abc");
  EXPECT_FALSE(f.AtEnd());
  EXPECT_EQ(f.ReadLine(), "def");
  EXPECT_TRUE(f.AtEnd());
  // Asked twice, since the empty answers must neither move the end nor leave a code for IoStatus.
  EXPECT_EQ(f.ReadLine(), "");
  EXPECT_EQ(f.ReadLine(), "");
  EXPECT_TRUE(f.AtEnd());
  EXPECT_EQ(IoStatus(), 0);
}

TEST(LineFileRead, ReadLineWithoutAtEndReadsTheWholeText) {
  TWorkFolder folder;
  WriteBytes("f.txt", "a\rb\r\nc");
  LineFile f;
  f.OpenRead("f.txt");
  EXPECT_EQ(f.ReadLine(), "a");
  // ReadLine must drop the LF of this line's CR LF without AtEnd's help, or the next line would
  // come out as "\nc".
  EXPECT_EQ(f.ReadLine(), "b");
  EXPECT_EQ(f.ReadLine(), "c");
  EXPECT_EQ(f.ReadLine(), "");
  EXPECT_TRUE(f.AtEnd());
}

TEST(LineFileRead, NothingAfterTheEndMarkIsEverRead) {
  TWorkFolder folder;
  // The end mark sits in the second block; the third block must never be asked for.
  WriteBytes("f.txt", std::string(200, 'a') + kEnd + std::string(300, 'b'));
  TFaultPlatform counting;
  TScopedPlatform use(counting);
  LineFile f;
  f.OpenRead("f.txt");
  EXPECT_EQ(f.ReadLine(), std::string(200, 'a'));
  EXPECT_TRUE(f.AtEnd());
  EXPECT_EQ(f.ReadLine(), "");
  EXPECT_TRUE(f.AtEnd());
  // Offset 200 lies in bytes 128 to 255, so two reads bring the mark; all 501 bytes would take at
  // least four.
  EXPECT_EQ(counting.Calls(TFaultPlatform::Op::Read), 2u);
}

TEST(LineFileRead, EndOfFileIsMetOnceAndNeverReadAgain) {
  TWorkFolder folder;
  WriteBytes("f.txt", "abc");
  TFaultPlatform counting;
  TScopedPlatform use(counting);
  LineFile f;
  f.OpenRead("f.txt");
  EXPECT_EQ(f.ReadLine(), "abc");
  // Taken as a starting point and not as a fixed number: how many reads it took to meet the end
  // does not matter here, only that none is added.
  const auto reads = counting.Calls(TFaultPlatform::Op::Read);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(f.AtEnd());
    EXPECT_EQ(f.ReadLine(), "");
  }
  EXPECT_EQ(counting.Calls(TFaultPlatform::Op::Read), reads);
}

// One platform read per 128 bytes of the file (and one that meets the end), whatever the lines.
TEST(LineFileRead, OneReadPerBlockNotPerLine) {
  TWorkFolder folder;
  std::string bytes;
  for (int i = 0; i < 100; ++i)
    bytes += "l" + std::to_string(i % 10) + "\r\n";  // 400 bytes
  bytes += std::string(112, 'z');                    // 512 in all
  WriteBytes("f.txt", bytes);
  TFaultPlatform counting;
  TScopedPlatform use(counting);
  EXPECT_EQ(ReadAll("f.txt").size(), 101u);
  // The 512 bytes fill four blocks exactly, so the fourth read comes back full and only a fifth
  // can tell that nothing follows.
  EXPECT_EQ(counting.Calls(TFaultPlatform::Op::Read), 512u / 128 + 1);
}

}  // namespace
}  // namespace ern
