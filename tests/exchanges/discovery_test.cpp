// Discovery of the exchange folders: which passports are read, which become register entries and
// what the run log shows, over real folders of a temporary working directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "exchanges/discovery.h"
#include "exchanges/exchange_register.h"
#include "exchanges/pasport.h"
#include "files/fault_platform.h"
#include "files/folders.h"
#include "files/io_error.h"
#include "files/line_file.h"
#include "files/platform.h"
#include "files/run_log.h"
#include "tests/exchanges/pasport_print.h"
#include "tests/exchanges/recording_platform.h"
#include "tests/support/work_folder.h"

namespace ern {

namespace {

namespace fs = std::filesystem;
using test::TRecordingPlatform;
using test::TWorkFolder;
using test::W;

// Windows-1251 passport file of UTF-8 lines, each ended by CR LF.
std::string Passport(std::initializer_list<std::string_view> lines) {
  // The result is raw bytes, not text for display. An empty list gives an empty string, which
  // stands for a passport file of length zero.
  std::string bytes;
  for (std::string_view line : lines)
    bytes += W(line) + "\r\n";
  return bytes;
}

// Takes finished bytes, so a test can also write an empty file or add text that no line end
// closes. The folder need not exist beforehand: most callers name one that nothing has made yet.
void WritePassport(const std::string& folder, const std::string& bytes) {
  test::WriteBytes(folder + "/pasport.dat", bytes);
}

// The log line of a rejected passport: the folder on one line, the reason on the next.
std::string Rejection(std::string_view folder, std::string_view message) {
  // One log entry with a line feed inside it, so a rejected passport adds a single element to
  // Lines. Both arguments are UTF-8 and are converted here; passing text that has been through W
  // already would convert it twice.
  return W("Файл паспорта АТС ") + W(folder) + ":\n" + W(message);
}

// The count is that of registered exchanges; folders whose passport was rejected are not in it.
std::string Found(int count) {
  return W("Найдено АТС: ") + std::to_string(count);
}

// Closes the log in place of the count line when nothing was registered; "Найдено АТС: 0" is not
// expected anywhere here.
const std::string kNoneFound = W("АТС не найдены");
// The quotation marks belong to the stored value. It is what the register holds when an exchange
// has no second hundred; the log line then simply ends after the first number.
const std::string kNoSecond = W("\"НЕТ\"");

// These four stay in UTF-8 because Rejection converts them. They stand in the order of the checks:
// site, capacity, first hundred, second hundred. A passport with several faults is rejected with
// the earliest one only.
constexpr std::string_view kNoSite = "Не задано наименование пункта установки";
constexpr std::string_view kBadCell = "Недопустимая емкость АТС";
constexpr std::string_view kBadFirst = "Недопустимая нумерация первой сотни";
constexpr std::string_view kBadSecond = "Недопустимая нумерация второй сотни";

// Each test gets its own folder, register, log and recorder. Tests write passports by relative
// paths, call Find, then compare the register and log with what the recorder saw.
class DiscoveryTest : public testing::Test {
 protected:
  // GTEST_SKIP in SetUp keeps the test body from running at all. A skip fits better than a
  // failure, since what lies beside the working folder is outside the test's control.
  void SetUp() override {
    // The listing gives "..", so a passport in the parent of the working folder would take part.
    if (test::Exists("../pasport.dat"))
      GTEST_SKIP() << "the temporary folder holds a pasport.dat";
  }

  // FindExchanges with the recorder in front of the real platform.
  void Find() {
    // The recorder is in place for this call only, so files that a test prepares or checks around
    // it do not show up among the recorded opens.
    TScopedPlatform use(recorder_);
    FindExchanges(state_, log_);
  }

  // The lines that the listed folders give, in the order in which the listing gave them: the
  // file system's order, which the test cannot choose. Names are Windows-1251.
  std::vector<std::string> InListingOrder(const std::map<std::string, std::string>& lines) const {
    // Walks the recorded names and picks those the map knows; names such as "." or a plain file
    // drop out. If the listing gave ".", "C", "A" and the map holds A and C, the result is C's
    // line, then A's. A folder that was never listed is dropped silently, so callers that need all
    // of them check the size.
    std::vector<std::string> out;
    for (const std::string& name : recorder_.Listed) {
      if (auto it = lines.find(name); it != lines.end())
        out.push_back(it->second);
    }
    return out;
  }

  // Only the first ExchangeCount entries count; anything behind them in the array is left unread.
  std::vector<std::string> Sites() const {
    std::vector<std::string> sites;
    for (int i = 0; i < state_.ExchangeCount; ++i)
      sites.push_back(state_.Exchanges[i].Site);
    return sites;
  }

  // Declared first, so it is built before the other members and destroyed after them.
  TWorkFolder work_;
  // Bound to the platform that is active when the fixture is built, before Find puts the recorder
  // itself in front.
  TRecordingPlatform recorder_{ActivePlatform()};
  TExchangeRegister state_;
  TMemoryLog log_;
};

// ---------------------------------------------------------------------------------------------
// The validation of one passport, one folder per case.

struct ValidationCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits and underscores; GoogleTest refuses other names.
  const char* name;
  std::vector<std::string_view> passport;  // UTF-8 lines
  std::string_view message;                // the rejection; empty when the passport is valid
  // In the order Site, Cell, Number1, Number2. The test indexes all four whenever the message is
  // empty, so a valid case must not leave any out.
  std::vector<std::string_view> entry;     // when valid: the register entry's four fields
  std::string_view line;                   // when valid: the exchange's log line
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValidationCase. Without it a failure would print the parameter in the library's generic form
// instead of the case's name.
void PrintTo(const ValidationCase& c, std::ostream* os) {
  *os << c.name;
}

// The capacity is stored as a code: 50, 100, 150, 200 become 0, 1, 2, 3. It may be written in
// hexadecimal: $64 is 6*16+4 = 100, X96 is 9*16+6 = 150. Numbers are judged by value, 10000 to
// 99999 inclusive, but stored as written: " $A475" is 42101 and keeps its space and form. Spaces
// in front are accepted, a space behind is not. For 50 and 100 a second number that is missing,
// empty, zero or text means none, while 42102 or -1 is refused; 150 and 200 require one.
const ValidationCase kValidation[] = {
    {"Capacity100",
     {"Site=Северная", "Cell=100", "Number1=42101"},
     {},
     {"Северная", "1", "42101", "\"НЕТ\""},
     "Северная : 42101"},
    {"Capacity50WithTextSecond",
     {"Site=Северная", "Cell=50", "Number1=42101", "Number2=нет"},
     {},
     {"Северная", "0", "42101", "\"НЕТ\""},
     "Северная : 42101"},
    {"Capacity100WithZeroSecond",
     {"Site=Северная", "Cell=100", "Number1=42101", "Number2=0"},
     {},
     {"Северная", "1", "42101", "\"НЕТ\""},
     "Северная : 42101"},
    {"Capacity100WithEmptySecond",
     {"Site=Северная", "Cell=100", "Number1=42101", "Number2="},
     {},
     {"Северная", "1", "42101", "\"НЕТ\""},
     "Северная : 42101"},
    {"Capacity150",
     {"Number2=42102", "Cell=150", "Number1=42101", "Site=Северная"},
     {},
     {"Северная", "2", "42101", "42102"},
     "Северная : 42101, 42102"},
    {"Capacity200AtTheBoundsOfAHundred",
     {"Site=Северная", "Cell=200", "Number1=10000", "Number2=99999"},
     {},
     {"Северная", "3", "10000", "99999"},
     "Северная : 10000, 99999"},
    {"CapacityAfterSpaces",
     {"Site=Северная", "Cell=   100", "Number1=42101"},
     {},
     {"Северная", "1", "42101", "\"НЕТ\""},
     "Северная : 42101"},
    {"CapacityAfterSpaceBehindEquals",
     {"Site=Северная", "Cell = 100", "Number1=42101"},
     {},
     {"Северная", "1", "42101", "\"НЕТ\""},
     "Северная : 42101"},
    {"CapacityDollar64",
     {"Site=Северная", "Cell=$64", "Number1=42101"},
     {},
     {"Северная", "1", "42101", "\"НЕТ\""},
     "Северная : 42101"},
    {"Capacity0x64",
     {"Site=Северная", "Cell=0x64", "Number1=42101"},
     {},
     {"Северная", "1", "42101", "\"НЕТ\""},
     "Северная : 42101"},
    {"CapacityHexForms",
     {"Site=Северная", "Cell=X96", "Number1=42101", "Number2=42102"},
     {},
     {"Северная", "2", "42101", "42102"},
     "Северная : 42101, 42102"},
    {"FirstWithSignKeptAsWritten",
     {"Site=Северная", "Cell=100", "Number1=+12345"},
     {},
     {"Северная", "1", "+12345", "\"НЕТ\""},
     "Северная : +12345"},
    {"FirstWithLeadingZeroKeptAsWritten",
     {"Site=Северная", "Cell=100", "Number1=012345"},
     {},
     {"Северная", "1", "012345", "\"НЕТ\""},
     "Северная : 012345"},
    {"NumbersInOtherFormsKeptAsWritten",
     {"Site=Северная", "Cell=200", "Number1= $A475", "Number2=0x0A476"},
     {},
     {"Северная", "3", " $A475", "0x0A476"},
     "Северная :  $A475, 0x0A476"},
    {"SiteOfOneSpace",
     {"Site= ", "Cell=100", "Number1=42101"},
     {},
     {" ", "1", "42101", "\"НЕТ\""},
     "  : 42101"},
    {"SiteWithEqualsAndTrailingSpace",
     {"Site=АТС=2 ", "Cell=50", "Number1=99999"},
     {},
     {"АТС=2 ", "0", "99999", "\"НЕТ\""},
     "АТС=2  : 99999"},

    {"NoSite", {"Cell=100", "Number1=42101"}, kNoSite, {}, {}},
    {"EmptySiteBeforeBadCapacity", {"Site=", "Cell=120", "Number1=1"}, kNoSite, {}, {}},
    {"EverythingBad", {"Cell=7", "Number1=1", "Number2=1"}, kNoSite, {}, {}},
    {"EmptyFile", {}, kNoSite, {}, {}},
    {"Capacity120", {"Site=Северная", "Cell=120", "Number1=42101"}, kBadCell, {}, {}},
    {"CapacityFollowedBySpace", {"Site=Северная", "Cell=100 ", "Number1=42101"}, kBadCell, {}, {}},
    {"CapacityMissing", {"Site=Северная", "Number1=42101"}, kBadCell, {}, {}},
    {"CapacityZero", {"Site=Северная", "Cell=0", "Number1=42101"}, kBadCell, {}, {}},
    {"CapacityNegative", {"Site=Северная", "Cell=-100", "Number1=42101"}, kBadCell, {}, {}},
    {"Capacity250", {"Site=Северная", "Cell=250", "Number1=42101"}, kBadCell, {}, {}},
    {"CapacityAsText", {"Site=Северная", "Cell=сто", "Number1=42101"}, kBadCell, {}, {}},
    {"CapacityBadBeforeBadFirst", {"Site=Северная", "Cell=1", "Number1=1"}, kBadCell, {}, {}},
    {"FirstMissing", {"Site=Северная", "Cell=100"}, kBadFirst, {}, {}},
    {"FirstOf4Digits", {"Site=Северная", "Cell=100", "Number1=9999"}, kBadFirst, {}, {}},
    {"FirstOf6Digits", {"Site=Северная", "Cell=100", "Number1=100000"}, kBadFirst, {}, {}},
    {"FirstNegative", {"Site=Северная", "Cell=100", "Number1=-42101"}, kBadFirst, {}, {}},
    {"FirstWithSpaceBehind", {"Site=Северная", "Cell=100", "Number1=42101 "}, kBadFirst, {}, {}},
    {"FirstBadBeforeBadSecond",
     {"Site=Северная", "Cell=150", "Number1=1", "Number2=1"},
     kBadFirst,
     {},
     {}},
    {"Capacity100WithSecond",
     {"Site=Северная", "Cell=100", "Number1=42101", "Number2=42102"},
     kBadSecond,
     {},
     {}},
    {"Capacity50WithNegativeSecond",
     {"Site=Северная", "Cell=50", "Number1=42101", "Number2=-1"},
     kBadSecond,
     {},
     {}},
    {"Capacity150WithoutSecond",
     {"Site=Северная", "Cell=150", "Number1=42101"},
     kBadSecond,
     {},
     {}},
    {"Capacity200WithZeroSecond",
     {"Site=Северная", "Cell=200", "Number1=42101", "Number2=0"},
     kBadSecond,
     {},
     {}},
    {"Capacity200WithSecondOf4Digits",
     {"Site=Северная", "Cell=200", "Number1=42101", "Number2=9999"},
     kBadSecond,
     {},
     {}},
    {"Capacity150WithSecondOf6Digits",
     {"Site=Северная", "Cell=150", "Number1=42101", "Number2=100000"},
     kBadSecond,
     {},
     {}},
};

// Inherits the whole fixture, so every case runs in a fresh folder with an empty register and log.
class ValidationTest : public DiscoveryTest, public testing::WithParamInterface<ValidationCase> {};

TEST_P(ValidationTest, RegistersOrRejectsWithTheFirstFailingCheck) {
  const ValidationCase& c = GetParam();
  // Built by hand because Passport takes an initializer_list, which cannot be made from the vector
  // of a case.
  std::string bytes;
  for (std::string_view line : c.passport)
    bytes += W(line) + "\r\n";
  // The folder name is the same in all cases, whatever the Site line says; the rejection must show
  // the folder, the entry must show the site.
  WritePassport("Северная", bytes);

  Find();

  if (c.message.empty()) {
    // An assertion that stops the test, since the next check reads entry 0.
    ASSERT_EQ(state_.ExchangeCount, 1);
    EXPECT_EQ(state_.Exchanges[0],
              (TPasport{W(c.entry[0]), W(c.entry[1]), W(c.entry[2]), W(c.entry[3])}));
    EXPECT_EQ(log_.Lines, (std::vector<std::string>{W(c.line), Found(1)}));
  } else {
    EXPECT_EQ(state_.ExchangeCount, 0);
    // Comparing the whole log also proves that checking stops at the first fault: "EverythingBad"
    // breaks all the rules and still gives one rejection, that of the site.
    EXPECT_EQ(log_.Lines, (std::vector<std::string>{Rejection("Северная", c.message), kNoneFound}));
  }
}

// The generator gives names such as
// Passports/ValidationTest.RegistersOrRejectsWithTheFirstFailingCheck/Capacity150, so a single
// case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Passports, ValidationTest, testing::ValuesIn(kValidation),
                         [](const testing::TestParamInfo<ValidationCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Whole listings.

TEST_F(DiscoveryTest, ValidMissingAndInvalidPassportsInOneListing) {
  WritePassport("A", Passport({"Site=Пункт A", "Cell=100", "Number1=42101"}));
  test::MakeFolders("B");  // no passport: no trace
  WritePassport("C", Passport({"Site=Пункт C", "Cell=120", "Number1=42201"}));
  test::MakeFolders("D/pasport.dat");  // a folder in the passport's place: no passport, no trace
  WritePassport("Южная", Passport({"Site=Южная", "Cell=200", "Number1=43101", "Number2=43102"}));
  // An empty passport is still a passport: unlike B, which has none, G is opened and rejected for
  // its missing site.
  WritePassport("G", "");
  test::WriteBytes("F", Passport({"Site=файл", "Cell=100", "Number1=42101"}));  // not a folder

  Find();

  // The keys are compared with names as the listing gives them, in Windows-1251, hence W around
  // the Cyrillic one.
  const std::map<std::string, std::string> lines = {
      {"A", W("Пункт A : 42101")},
      {"C", Rejection("C", kBadCell)},
      {W("Южная"), W("Южная : 43101, 43102")},
      {"G", Rejection("G", kNoSite)},
  };
  std::vector<std::string> expected = InListingOrder(lines);
  // Needed because InListingOrder drops unlisted folders: a folder missed by the listing would be
  // absent from both the expected and the actual log, and the comparison below would pass.
  ASSERT_EQ(expected.size(), lines.size()) << "the listing missed a folder";
  expected.push_back(Found(2));
  EXPECT_EQ(log_.Lines, expected);

  // The register holds the valid exchanges in the order of their log lines.
  EXPECT_EQ(Sites(), InListingOrder({{"A", W("Пункт A")}, {W("Южная"), W("Южная")}}));

  // Only the folders' passports were opened, each once; the plain file F was not looked into.
  std::vector<std::string> opened = InListingOrder({{"A", "A\\pasport.dat"},
                                                    {"C", "C\\pasport.dat"},
                                                    {W("Южная"), W("Южная\\pasport.dat")},
                                                    {"G", "G\\pasport.dat"}});
  // An exact comparison, so B, D, "." and ".." must not leave a path here either.
  EXPECT_EQ(recorder_.Opened, opened);
  EXPECT_EQ(recorder_.OpenHandles, 0);
  EXPECT_EQ(recorder_.OpenListings, 0);
}

// A passport that is there but cannot be opened registers nothing, as the register has it, and
// the log names it with the reason: its exchange's lines would go to the fallback key otherwise.
TEST_F(DiscoveryTest, PassportHeldByAWriterIsNamedInTheLog) {
  WritePassport("A", Passport({"Site=A", "Cell=100", "Number1=42101"}));
  WritePassport("B", Passport({"Site=B", "Cell=100", "Number1=42102"}));
  LineFile writer;
  writer.OpenAppend("B\\pasport.dat");  // refuses others the file while it is held

  Find();

  EXPECT_EQ(Sites(), std::vector<std::string>{"A"});
  // B gets a line of its own kind, with the passport's path rather than the folder and with the
  // system's reason; code 32 is the Windows sharing violation. A is handled as usual, so one held
  // passport does not end the discovery.
  std::vector<std::string> lines = InListingOrder(
      {{"A", "A : 42101"}, {"B", W("Файл паспорта АТС B\\pasport.dat не открыт: I/O error 32")}});
  lines.push_back(Found(1));
  EXPECT_EQ(log_.Lines, lines);
  EXPECT_EQ(IoStatus(), 0);  // the refusal was an answer, not left pending
  writer.CloseFile();
}

// Every way an existing passport can refuse its open gets the line; a folder without one none.
TEST_F(DiscoveryTest, PassportThatCannotBeOpenedIsNamedInTheLog) {
  // Refuses one path with a chosen code and leaves every other call to the base class, so the
  // listing and the other opens work normally.
  class RefusedPassport : public TFaultPlatform {
   public:
    explicit RefusedPassport(WinError code) : code_(code) {}
    WinError Open(const std::string& path, TFileAccess access, TFileCreation creation,
                  Handle* out) override {
      // Returns before anything is written to out, as a refused open has no handle to give.
      if (path == "B\\pasport.dat")
        return code_;
      return TFaultPlatform::Open(path, access, creation, out);
    }

   private:
    WinError code_;
  };
  WritePassport("B", Passport({"Site=B", "Cell=100", "Number1=42102"}));
  // An empty Text means that no line is expected. B's passport does exist on disk in the last two
  // cases too, which shows that the decision rests on the code alone: the two "not found" codes
  // mean a folder without a passport.
  const struct {
    WinError Code;
    std::string Text;
  } kRefusals[] = {
      {winerr::kAccessDenied, "File access denied"},
      {winerr::kTooManyOpenFiles, "Too many open files"},
      {WinError(33), "I/O error 33"},  // a lock over its bytes
      {winerr::kIoDevice, "I/O error 1117"},
      {winerr::kFileNotFound, ""},
      {winerr::kPathNotFound, ""},
  };
  for (const auto& refusal : kRefusals) {
    SCOPED_TRACE(refusal.Code.Code());
    // The log is shared by the passes and only grows, so it is emptied by hand; the register's
    // count is reset by FindExchanges itself.
    log_.Lines.clear();
    RefusedPassport platform(refusal.Code);
    {
      // Installed directly instead of through Find, which would put the fixture's recorder, and
      // with it the ordinary platform, in front of this one.
      TScopedPlatform use(platform);
      FindExchanges(state_, log_);
    }
    EXPECT_EQ(state_.ExchangeCount, 0);
    std::vector<std::string> expected;
    if (!refusal.Text.empty())
      expected.push_back(W("Файл паспорта АТС B\\pasport.dat не открыт: ") + refusal.Text);
    expected.push_back(kNoneFound);
    EXPECT_EQ(log_.Lines, expected);
  }
}

TEST_F(DiscoveryTest, EveryRegisteredCellIsACapacityCode) {
  // Keyed by site, and each site is named like its folder, so the check does not depend on the
  // order of the listing. $32 is 3*16+2 = 50 and 0XC8 is 12*16+8 = 200.
  const std::map<std::string, std::string> cells = {{"c50", "0"},  {"c100", "1"}, {"c150", "2"},
                                                    {"c200", "3"}, {"h50", "0"},  {"h200", "3"}};
  WritePassport("c50", Passport({"Site=c50", "Cell=50", "Number1=10001"}));
  WritePassport("c100", Passport({"Site=c100", "Cell=+100", "Number1=10002"}));
  // A leading zero does not make the number octal: 0150 is read as 150, where octal would give 104
  // and a rejection.
  WritePassport("c150", Passport({"Site=c150", "Cell=0150", "Number1=10003", "Number2=10004"}));
  WritePassport("c200", Passport({"Site=c200", "Cell= 200", "Number1=10005", "Number2=10006"}));
  WritePassport("h50", Passport({"Site=h50", "Cell=$32", "Number1=10007"}));
  WritePassport("h200", Passport({"Site=h200", "Cell=0XC8", "Number1=10008", "Number2=10009"}));

  Find();

  ASSERT_EQ(state_.ExchangeCount, 6);
  for (int i = 0; i < state_.ExchangeCount; ++i) {
    const TPasport& e = state_.Exchanges[i];
    SCOPED_TRACE(e.Site);
    // The codes are single digits, so the string comparison with "2" below orders them as numbers
    // would.
    EXPECT_EQ(e.Cell, cells.at(e.Site));
    // Only the two larger capacities keep a second hundred.
    EXPECT_EQ(e.Number2 == kNoSecond, e.Cell < "2");
  }
  EXPECT_EQ(log_.Lines.back(), Found(6));
}

TEST_F(DiscoveryTest, EmptyWorkingFolderFindsNothingAndEmptiesTheRegister) {
  // A stale count from an earlier discovery, which must be gone afterwards although nothing is
  // found to overwrite it.
  state_.ExchangeCount = 7;
  Find();
  EXPECT_EQ(state_.ExchangeCount, 0);
  EXPECT_EQ(log_.Lines, std::vector<std::string>{kNoneFound});
  EXPECT_EQ(recorder_.OpenListings, 0);
}

TEST_F(DiscoveryTest, OnlyRejectedPassportsFindNothing) {
  WritePassport("X", Passport({"Site=X", "Cell=100", "Number1=1"}));
  Find();
  EXPECT_EQ(state_.ExchangeCount, 0);
  EXPECT_EQ(log_.Lines, (std::vector<std::string>{Rejection("X", kBadFirst), kNoneFound}));
}

TEST_F(DiscoveryTest, PassportOfTheWorkingFolderItselfComesThroughDot) {
  // The listing includes ".", so the working folder is treated like any other folder and its
  // passport is opened as ".\pasport.dat".
  test::WriteBytes("pasport.dat", Passport({"Site=Центр", "Cell=50", "Number1=50001"}));
  Find();
  ASSERT_EQ(state_.ExchangeCount, 1);
  EXPECT_EQ(state_.Exchanges[0], (TPasport{W("Центр"), "0", "50001", kNoSecond}));
  EXPECT_EQ(log_.Lines, (std::vector<std::string>{W("Центр : 50001"), Found(1)}));
  EXPECT_EQ(recorder_.Opened, std::vector<std::string>{".\\pasport.dat"});
}

TEST_F(DiscoveryTest, RejectedPassportOfTheWorkingFolderNamesDot) {
  test::WriteBytes("pasport.dat", Passport({"Site=Центр", "Cell=60", "Number1=50001"}));
  Find();
  EXPECT_EQ(log_.Lines, (std::vector<std::string>{Rejection(".", kBadCell), kNoneFound}));
}

TEST_F(DiscoveryTest, PassportOfTheParentFolderComesThroughDotDot) {
  test::MakeFolders("inner");
  // Goes back to the temporary folder however the test ends. It has to be created before the
  // change of folder below, because it remembers the current path at that moment; otherwise the
  // fixture would be torn down from inside "inner".
  struct Back {
    fs::path to = fs::current_path();
    ~Back() { fs::current_path(to); }
  } back;

  // Written before stepping into "inner", so it lies in the parent when Find runs. 70 is no valid
  // capacity, which gives the rejection that names "..".
  test::WriteBytes("pasport.dat", Passport({"Site=Верх", "Cell=70", "Number1=50001"}));
  fs::current_path("inner");
  Find();
  EXPECT_EQ(log_.Lines, (std::vector<std::string>{Rejection("..", kBadCell), kNoneFound}));

  // Overwrites the same file from inside "inner", this time with a valid capacity.
  test::WriteBytes("../pasport.dat", Passport({"Site=Верх", "Cell=100", "Number1=50001"}));
  log_.Lines.clear();
  Find();
  EXPECT_EQ(Sites(), std::vector<std::string>{W("Верх")});
  EXPECT_EQ(log_.Lines, (std::vector<std::string>{W("Верх : 50001"), Found(1)}));
}

TEST_F(DiscoveryTest, HiddenFolderIsNeverRead) {
  // The passport itself is valid, so only the folder's name, with its leading dot, can keep it
  // out.
  WritePassport(".hidden", Passport({"Site=Скрытая", "Cell=100", "Number1=42101"}));
  Find();
  EXPECT_EQ(state_.ExchangeCount, 0);
  EXPECT_EQ(log_.Lines, std::vector<std::string>{kNoneFound});
  // Stronger than an empty register: the passport was not even opened.
  EXPECT_EQ(recorder_.Opened, std::vector<std::string>{});
}

TEST_F(DiscoveryTest, FullRegisterStopsTheListingAt101) {
  std::map<std::string, std::string> lines;
  // One folder more than the register holds. The names run from E1000 to E1101 and the numbers
  // from 10000 to 10101, so each number stays within the five-digit range.
  for (int i = 0; i < 102; ++i) {
    const std::string name = "E" + std::to_string(1000 + i);
    const std::string number = std::to_string(10000 + i);
    WritePassport(name, Passport({"Site=" + name, "Cell=100", "Number1=" + number}));
    lines[name] = name + " : " + number;
  }

  Find();

  ASSERT_EQ(state_.ExchangeCount, 101);
  std::vector<std::string> expected = InListingOrder(lines);
  // The listing stopped right after the 101st exchange: the 102nd folder was not even listed.
  ASSERT_EQ(expected.size(), 101u);
  // Sites equal folder names here, so the last name listed can be compared directly with the last
  // site registered.
  EXPECT_EQ(recorder_.Listed.back(), Sites().back());
  expected.push_back(Found(101));
  EXPECT_EQ(log_.Lines, expected);

  // The one folder left out was never read.
  std::vector<std::string> unread;
  // Which folder is left out depends on the file system's order, so it is found by elimination
  // from the recorded opens.
  for (const auto& [name, line] : lines) {
    const std::string path = name + "\\pasport.dat";
    if (std::find(recorder_.Opened.begin(), recorder_.Opened.end(), path) ==
        recorder_.Opened.end()) {
      unread.push_back(name);
    }
  }
  ASSERT_EQ(unread.size(), 1u);
  const std::vector<std::string> sites = Sites();
  EXPECT_EQ(std::count(sites.begin(), sites.end(), unread[0]), 0);
  // The listing is closed even though it was abandoned before its end.
  EXPECT_EQ(recorder_.OpenListings, 0);
}

// A failure while a passport is read or released ends the discovery at once: the register keeps
// what came before, the log gets no count line, nothing stays open. Every read and every release
// is failed in turn.
TEST_F(DiscoveryTest, IoErrorWhileReadingAPassportEndsTheDiscovery) {
  WritePassport("A", Passport({"Site=A", "Cell=100", "Number1=42101"}));
  WritePassport("B", Passport({"Site=B", "Cell=120", "Number1=42101"}));
  WritePassport("C", Passport({"Site=C", "Cell=150", "Number1=42101", "Number2=42102"}));
  test::MakeFolders("D");
  // The 300 bytes after the last field contain no "=" and no line end; E must still be registered
  // as if they were not there.
  WritePassport("E", Passport({"Site=E", "Cell=50", "Number1=42101"}) + std::string(300, 'x'));
  const std::map<std::string, std::string> lines = {{"A", "A : 42101"},
                                                    {"B", Rejection("B", kBadCell)},
                                                    {"C", "C : 42101, 42102"},
                                                    {"E", "E : 42101"}};
  // The sites of the valid passports only: B has a log line but no register entry.
  const std::map<std::string, std::string> exchanges = {{"A", "A"}, {"C", "C"}, {"E", "E"}};

  for (auto op : {TFaultPlatform::Op::Read, TFaultPlatform::Op::Close}) {
    int faults = 0;
    // No upper bound is needed: with k calls of the kind, passes 1 to k each fail one of them, and
    // in pass k+1 the fault does not fire and the loop ends.
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << TFaultPlatform::OpName(op) << " " << n);
      // The fault, recorder, register and log are new in each pass, so the calls are counted from
      // the start and the log holds this pass only. The recorder wraps the fault platform, so it
      // sees the failures that one injects.
      TFaultPlatform fault;
      TRecordingPlatform recorder(fault);
      fault.FailAt(op, static_cast<std::uint64_t>(n), winerr::kGenFailure);
      TExchangeRegister state;
      TMemoryLog log;
      // Stays empty if nothing is thrown, which tells an undisturbed pass from one that failed.
      std::optional<std::int32_t> code;
      {
        TScopedPlatform use(recorder);
        try {
          FindExchanges(state, log);
        } catch (const IoError& e) {
          code = e.Code();
        }
      }
      // Checked before the branch, so it holds for the undisturbed pass and for every failed one,
      // a failed Close included.
      EXPECT_EQ(recorder.OpenHandles, 0);
      EXPECT_EQ(recorder.OpenListings, 0);
      if (!fault.Fired()) {
        // No call of that kind was left to fail: an undisturbed discovery.
        EXPECT_FALSE(code.has_value());
        EXPECT_EQ(state.ExchangeCount, 3);
        // Three exchanges, the rejection of B and the count line.
        EXPECT_EQ(log.Lines.size(), 5u);
        break;
      }
      ++faults;
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(*code, 31);
      // The listing ended at the folder whose passport failed.
      ASSERT_FALSE(recorder.Listed.empty());
      const std::string folder = recorder.Listed.back();
      EXPECT_EQ(recorder.FailedPath, folder + "\\pasport.dat");
      // The failing folder is taken off because it must leave neither a log line nor an entry,
      // even when only the release of its passport failed.
      recorder.Listed.pop_back();

      std::vector<std::string> expected;
      std::vector<std::string> sites;
      // Done by hand because InListingOrder reads the fixture's recorder, not the one of this
      // pass. D, "." and ".." are in neither map and add nothing.
      for (const std::string& name : recorder.Listed) {
        if (auto it = lines.find(name); it != lines.end())
          expected.push_back(it->second);
        if (auto it = exchanges.find(name); it != exchanges.end())
          sites.push_back(it->second);
      }
      EXPECT_EQ(log.Lines, expected);
      std::vector<std::string> registered;
      for (int i = 0; i < state.ExchangeCount; ++i)
        registered.push_back(state.Exchanges[i].Site);
      EXPECT_EQ(registered, sites);
    }
    // Each of the four passports was read and released at least once.
    EXPECT_GE(faults, 4);
  }
}

// A working folder that cannot be listed is no folder without exchanges: the discovery ends
// with the code and the folder's full path, at the start of the listing or at a later step, and
// "АТС не найдены" is not logged.
TEST_F(DiscoveryTest, ListingThatFailsEndsTheDiscovery) {
  WritePassport("A", Passport({"Site=A", "Cell=100", "Number1=42101"}));
  WritePassport("B", Passport({"Site=B", "Cell=100", "Number1=42102"}));
  for (const auto op : {TFaultPlatform::Op::FindFirst, TFaultPlatform::Op::FindNext}) {
    SCOPED_TRACE(TFaultPlatform::OpName(op));
    TFaultPlatform fault;
    TRecordingPlatform recorder(fault);
    // The folder lists at least ".", "..", A and B, so a second FindNext is sure to come; by then
    // the listing has already given entries.
    fault.FailAt(op, op == TFaultPlatform::Op::FindFirst ? 1 : 2, winerr::kAccessDenied);
    TExchangeRegister state;
    TMemoryLog log;
    std::optional<IoError> error;
    {
      TScopedPlatform use(recorder);
      try {
        FindExchanges(state, log);
      } catch (const IoError& e) {
        // Copied out of the handler so that both code and path can be checked after the platform
        // is restored.
        error = e;
      }
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Code(), 5);
    EXPECT_EQ(error->Path(), WorkingFolderPath());
    EXPECT_EQ(recorder.OpenListings, 0);
    // The log need not be empty: when FindNext fails, exchanges found before it may have their
    // lines. Only the closing line is ruled out.
    for (const std::string& line : log.Lines)
      EXPECT_NE(line, W("АТС не найдены"));
  }
}

// ---------------------------------------------------------------------------------------------
// The steps on their own.

TEST_F(DiscoveryTest, LoadPasportEmptiesTheBufferFirst) {
  // Pasport is a global buffer that outlives each call. Old values in all four fields show that
  // the fields are cleared even when there is no passport to read.
  Pasport = TPasport{"old", "old", "old", "old"};
  EXPECT_FALSE(LoadPasport("missing", log_));
  EXPECT_EQ(Pasport, TPasport{});
  EXPECT_TRUE(log_.Lines.empty());

  WritePassport("S", Passport({"Site=S", "Cell=100", "Number1=42101"}));
  Pasport = TPasport{"old", "old", "old", "old"};
  EXPECT_TRUE(LoadPasport("S", log_));
  // The capacity is already a code here, while the missing second hundred is still an empty
  // string; AddExchange puts the quoted word in its place.
  EXPECT_EQ(Pasport, (TPasport{"S", "1", "42101", ""}));
  // LoadPasport logs rejections but not successes; the line of a valid exchange comes from
  // AddExchange.
  EXPECT_TRUE(log_.Lines.empty());
}

TEST_F(DiscoveryTest, LoadPasportReplacesTheCapacityOnlyOnceItPasses) {
  // $78 is 7*16+8 = 120, no valid capacity, so the text stays in the buffer as it was read.
  WritePassport("bad_cell", Passport({"Site=S", "Cell=$78", "Number1=42101"}));
  EXPECT_FALSE(LoadPasport("bad_cell", log_));
  EXPECT_EQ(Pasport.Cell, "$78");

  // $C8 is 200, which passes and becomes code 3 before the first number is checked. A caller that
  // gets false may thus find either the text or the code in Cell.
  WritePassport("bad_first", Passport({"Site=S", "Cell=$C8", "Number1=4"}));
  EXPECT_FALSE(LoadPasport("bad_first", log_));
  EXPECT_EQ(Pasport.Cell, "3");
  EXPECT_EQ(log_.Lines, (std::vector<std::string>{Rejection("bad_cell", kBadCell),
                                                  Rejection("bad_first", kBadFirst)}));
}

TEST_F(DiscoveryTest, AddExchangeQuotesNoSecondHundredOnlyInTheRegister) {
  struct Case {
    const char* cell;
    std::string number2;  // in the register
    std::string line;
  };
  const Case cases[] = {{"0", kNoSecond, "S : 1"},
                        {"1", kNoSecond, "S : 1"},
                        {"2", "77777", "S : 1, 77777"},
                        {"3", "77777", "S : 1, 77777"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    // The second number is filled in for all four codes, so it is the code alone that decides
    // whether it is kept. A first number of "1" would fail the passport's checks, but AddExchange
    // does not repeat them.
    Pasport = TPasport{"S", c.cell, "1", "77777"};
    const TPasport before = Pasport;
    TExchangeRegister state;
    // Entries are numbered from 0, so with a count of 100 the new one goes to index 100 and fills
    // the register.
    state.ExchangeCount = 100;  // the last free entry
    TMemoryLog log;
    AddExchange(state, log);
    EXPECT_EQ(state.ExchangeCount, 101);
    EXPECT_EQ(state.Exchanges[100], (TPasport{"S", c.cell, "1", c.number2}));
    // The quoted word goes into the register's copy; the buffer keeps its 77777.
    EXPECT_EQ(Pasport, before);
    EXPECT_EQ(log.Lines, std::vector<std::string>{c.line});
  }
  EXPECT_EQ(kNoSecond, "\"\xCD\xC5\xD2\"");  // the five bytes: quote, Н, Е, Т, quote
}

TEST_F(DiscoveryTest, AddExchangeToAFullRegisterIsRefused) {
  Pasport = TPasport{"S", "1", "42101", ""};
  // The count alone marks the register as full; the entries themselves are left empty.
  state_.ExchangeCount = TExchangeRegister::kMaxExchanges;
  EXPECT_THROW(AddExchange(state_, log_), std::out_of_range);
  // The refusal comes before any change, so neither the count nor the log shows a trace of the
  // attempt.
  EXPECT_EQ(state_.ExchangeCount, TExchangeRegister::kMaxExchanges);
  EXPECT_TRUE(log_.Lines.empty());
}

}  // namespace
}  // namespace ern
