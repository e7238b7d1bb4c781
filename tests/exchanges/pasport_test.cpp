// ReadPasport: which lines of a passport file fill which field.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "exchanges/pasport.h"
#include "files/io_error.h"
#include "files/line_file.h"
#include "tests/exchanges/pasport_print.h"
#include "tests/support/work_folder.h"

namespace ern {

namespace {

using test::TWorkFolder;
using test::W;
using test::WriteBytes;

// Every field holds a text that no passport line writes, so that a field a file leaves alone
// shows as unchanged.
const TPasport kBefore{"site?", "cell?", "n1?", "n2?"};

class ReadPasportTest : public testing::Test {
 protected:
  void SetUp() override { Pasport = kBefore; }

  // Writes the bytes as "pasport.dat" and reads it into Pasport.
  bool Read(const std::string& bytes) {
    WriteBytes("pasport.dat", bytes);
    return ReadPasport("pasport.dat", PasportKeys, 3);
  }

  TWorkFolder work_;
};

// One line, as the file holds it, and the fields it leaves.
struct LineCase {
  std::string line;
  TPasport after;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << '"' << c.line << '"';
}

class PasportLineTest : public ReadPasportTest, public testing::WithParamInterface<LineCase> {};

TEST_P(PasportLineTest, FillsTheFieldOfTheFirstKeyInTheLine) {
  for (const char* ending : {"\r\n", ""}) {
    SCOPED_TRACE(*ending == '\0' ? "without line end" : "with CR LF");
    Pasport = kBefore;
    ASSERT_TRUE(Read(GetParam().line + ending));
    EXPECT_EQ(Pasport, GetParam().after);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PasportLineTest,
    testing::Values(
        LineCase{"Site=A=B", {"A=B", "cell?", "n1?", "n2?"}},
        LineCase{"Cell = 100", {"site?", " 100", "n1?", "n2?"}},
        LineCase{"MySite=X", {"X", "cell?", "n1?", "n2?"}},
        LineCase{"Number12=5", {"site?", "cell?", "5", "n2?"}},
        LineCase{"Number2=Site B", {"Site B", "cell?", "n1?", "n2?"}},
        LineCase{"Site=Cell 7", {"Cell 7", "cell?", "n1?", "n2?"}},
        LineCase{"Name=Number1", {"site?", "cell?", "Number1", "n2?"}}, LineCase{"site=X", kBefore},
        LineCase{"Site", kBefore}, LineCase{"=Site", kBefore}, LineCase{"Site=", kBefore},
        // Further forms of the same rules.
        LineCase{"Number2=42102", {"site?", "cell?", "n1?", "42102"}},
        LineCase{"Number1=Number2", {"site?", "cell?", "Number2", "n2?"}},
        LineCase{"x=Site", {"Site", "cell?", "n1?", "n2?"}}, LineCase{"CELL=100", kBefore},
        LineCase{"Sit=e", kBefore}, LineCase{"Site==", {"=", "cell?", "n1?", "n2?"}},
        LineCase{"Site=  A  ", {"  A  ", "cell?", "n1?", "n2?"}},
        LineCase{" Site=A", {"A", "cell?", "n1?", "n2?"}},
        LineCase{"Site =A", {"A", "cell?", "n1?", "n2?"}},
        LineCase{"Site=A\tB\x01", {"A\tB\x01", "cell?", "n1?", "n2?"}}, LineCase{"", kBefore}));

TEST_F(ReadPasportTest, ReadsAllFourKeysInAnyOrder) {
  ASSERT_TRUE(Read(W("Number2=42102\r\nCell=150\r\nSite=Северная\r\nNumber1=42101\r\n")));
  EXPECT_EQ(Pasport, (TPasport{W("Северная"), "150", "42101", "42102"}));
}

TEST_F(ReadPasportTest, LaterNonEmptyValueWinsAndEmptyValueErasesNothing) {
  ASSERT_TRUE(Read("Site=A\r\nCell=50\r\nSite=B\r\nSite=\r\nCell=100\r\nCell=\r\n"));
  EXPECT_EQ(Pasport, (TPasport{"B", "100", "n1?", "n2?"}));
}

TEST_F(ReadPasportTest, TrailingSpaceStaysInTheValue) {
  ASSERT_TRUE(Read("Site=A \r\nCell=100 \r\n"));
  EXPECT_EQ(Pasport, (TPasport{"A ", "100 ", "n1?", "n2?"}));
}

TEST_F(ReadPasportTest, ByteOrderMarkBeforeTheFirstKeyIsNoObstacle) {
  ASSERT_TRUE(Read("\xEF\xBB\xBFSite=A\r\nCell=100\r\n"));
  EXPECT_EQ(Pasport, (TPasport{"A", "100", "n1?", "n2?"}));
}

TEST_F(ReadPasportTest, LoneLineFeedsMakeOneLineForTheFirstKeyInTableOrder) {
  // "Site" comes first in the table and occurs somewhere in the one line: it gets everything
  // after the file's first "=", line feeds included.
  ASSERT_TRUE(Read("Cell=100\nNumber1=42101\nSite=A\n"));
  EXPECT_EQ(Pasport, (TPasport{"100\nNumber1=42101\nSite=A\n", "cell?", "n1?", "n2?"}));
}

TEST_F(ReadPasportTest, LoneCarriageReturnEndsALine) {
  ASSERT_TRUE(Read("Site=A\rCell=100\r\rNumber1=42101"));
  EXPECT_EQ(Pasport, (TPasport{"A", "100", "42101", "n2?"}));
}

TEST_F(ReadPasportTest, NothingAfterTheEndMarkIsRead) {
  ASSERT_TRUE(Read("Site=A\r\nCell=100\x1AX\r\nNumber1=42101\r\nSite=B\r\n"));
  EXPECT_EQ(Pasport, (TPasport{"A", "100", "n1?", "n2?"}));
}

TEST_F(ReadPasportTest, EndMarkFirstGivesNoLine) {
  ASSERT_TRUE(Read("\x1ASite=A\r\n"));
  EXPECT_EQ(Pasport, kBefore);
}

TEST_F(ReadPasportTest, EmptyFileIsReadAndChangesNothing) {
  ASSERT_TRUE(Read(""));
  EXPECT_EQ(Pasport, kBefore);
  EXPECT_EQ(IoStatus(), 0);
}

TEST_F(ReadPasportTest, WindowsBytesOfTheValueArriveUnchanged) {
  const std::string value = W("Пункт №5 «Северный» ёЁ") + "\x98\xFF";
  ASSERT_TRUE(Read("Site=" + value + "\r\n"));
  EXPECT_EQ(Pasport.Site, value);
}

TEST_F(ReadPasportTest, LongLineComesBackWhole) {
  const std::string value(1000, 'z');
  ASSERT_TRUE(Read("Cell=1\r\nSite=" + value + "\r\nNumber1=1"));
  EXPECT_EQ(Pasport, (TPasport{value, "1", "1", "n2?"}));
}

TEST_F(ReadPasportTest, FileThatCannotBeOpenedGivesFalseAndReportsNothing) {
  test::MakeFolders("folder/pasport.dat");  // a folder where the file should be
  for (const char* path : {"pasport.dat", "missing\\pasport.dat", "folder\\pasport.dat"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(ReadPasport(path, PasportKeys, 3));
    EXPECT_EQ(Pasport, kBefore);
    EXPECT_EQ(IoStatus(), 0);  // nothing left pending for the next caller
  }
}

TEST_F(ReadPasportTest, ReadsThroughAFolderPath) {
  WriteBytes("Северная/pasport.dat", "Site=A\r\n");
  ASSERT_TRUE(ReadPasport(W("Северная\\pasport.dat"), PasportKeys, 3));
  EXPECT_EQ(Pasport.Site, "A");
}

TEST_F(ReadPasportTest, LeavesTheFileFreeForWriting) {
  ASSERT_TRUE(Read("Site=A\r\n"));
  LineFile file;
  file.OpenNew("pasport.dat");  // raises if the reader still held the file
  file.CloseFile();
}

TEST_F(ReadPasportTest, TriesOnlyTheKeysUpToTheLastIndex) {
  std::string first = "-";
  std::string second = "-";
  const TPasportKey keys[] = {{"Alpha", &first}, {"Beta", &second}, {"Gamma", &Pasport.Site}};
  WriteBytes("other.dat", "Gamma=1\r\nBeta=2\r\nAlpha Beta=3\r\n");
  ASSERT_TRUE(ReadPasport("other.dat", keys, 1));
  EXPECT_EQ(first, "3");  // the first key of the table that occurs wins the line
  EXPECT_EQ(second, "2");
  EXPECT_EQ(Pasport, kBefore);  // "Gamma" lies beyond the last index

  ASSERT_TRUE(ReadPasport("other.dat", keys, 0));
  EXPECT_EQ(second, "2");
}

}  // namespace
}  // namespace ern
