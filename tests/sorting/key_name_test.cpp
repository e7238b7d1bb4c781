// Which keys can name their output file, and the code and path of the error for those that
// cannot.
#include "sorting/key_name.h"

#include <gtest/gtest.h>

#include <string>

#include "files/io_error.h"
#include "tests/support/work_folder.h"

namespace ern::test {
namespace {

TEST(KeyName, TheOutputPathOfAKey) {
  // The path is relative to the working folder, and the extension is appended even though the key
  // has dots of its own.
  EXPECT_EQ(U(OutputPath(W("Север 01.02.2003"))), "ОТЧЕТЫ\\Новые\\Север 01.02.2003.rpt");
}

// "ОТЧЕТЫ\Новые\" and ".rpt" take 17 of the 259 characters a path may have.
constexpr std::size_t kLongest = 259 - 17;

// Letters are counted as Windows-1251 has them, one byte each.
std::string Repeated(const std::string& utf8, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i)
    text += utf8;
  return text;
}

// Code 0 means the key can name a file; otherwise it is the code the error must carry. Name
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct KeyCase {
  const char* Name;
  std::string Key;  // UTF-8
  std::int32_t Code;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Name; }
};

class KeyNames : public testing::TestWithParam<KeyCase> {};

// Both forms of the check must agree: KeyNameError returns the code, CheckKeyName throws it.
TEST_P(KeyNames, AreCheckedBeforeAnythingIsOpened) {
  const KeyCase& c = GetParam();
  const std::string key = W(c.Key);
  EXPECT_EQ(IoCode(KeyNameError(key)), c.Code);
  if (c.Code == 0) {
    EXPECT_NO_THROW(CheckKeyName(key));
    return;
  }
  try {
    CheckKeyName(key);
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), c.Code);
    // The error names the whole output path, not the bare key, even for an empty key.
    EXPECT_EQ(e.Path(), OutputPath(key));
  }
}

// Device names are refused in any case, also before an extension or trailing spaces: "NUL .x"
// counts as NUL, while "COM10" and "A.CON" pass. The zero byte case gives its length, 3, because a
// plain literal would end at "a". At the limit, 242 letters "Ю" pass and 243 give 206, though 242
// of them are 484 bytes in UTF-8: the length is checked after W.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyNames,
    testing::Values(
        KeyCase{"Site", "Северная", 0}, KeyCase{"SiteAndDate", "Юг 01.02.2003", 0},
        KeyCase{"Fallback", "АТС 12345 01.02.2003", 0}, KeyCase{"NearDevice", "CONSOLE", 0},
        KeyCase{"Com10", "COM10", 0}, KeyCase{"DeviceAfterDot", "A.CON", 0},
        KeyCase{"Nul1", "NUL1", 0}, KeyCase{"Delete", "a\x7F", 0},
        KeyCase{"Longest", std::string(kLongest, 'x'), 0}, KeyCase{"Empty", "", 123},
        KeyCase{"Slash", "a/b", 123}, KeyCase{"Backslash", "..\\x", 123},
        KeyCase{"Colon", "C:x", 123}, KeyCase{"Star", "*", 123}, KeyCase{"Question", "a?", 123},
        KeyCase{"Less", "<a", 123}, KeyCase{"Greater", "a>", 123}, KeyCase{"Bar", "a|b", 123},
        KeyCase{"Quote", "\"a\"", 123}, KeyCase{"Tab", "a\tb", 123},
        KeyCase{"ZeroByte", std::string("a\0b", 3), 123}, KeyCase{"Unit", "a\x1F", 123},
        KeyCase{"Con", "CON", 123}, KeyCase{"LowerNul", "nul", 123},
        KeyCase{"DeviceWithExtension", "Aux.old", 123}, KeyCase{"DeviceWithSpaces", "prn  ", 123},
        KeyCase{"DeviceWithSpaceAndDot", "NUL .x", 123}, KeyCase{"Com1", "COM1", 123},
        KeyCase{"Lpt9", "lpt9", 123}, KeyCase{"TooLong", std::string(kLongest + 1, 'x'), 206},
        KeyCase{"LongestInLetters", Repeated("Ю", kLongest), 0},
        KeyCase{"TooLongInLetters", Repeated("Ю", kLongest + 1), 206}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ern::test
