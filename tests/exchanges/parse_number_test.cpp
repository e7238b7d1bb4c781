// ParseNumber: the numbers that passports write for capacities and hundreds.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "exchanges/parse_number.h"

namespace ern {
namespace {

// Runs ParseNumber over tables of texts and compares each result with the 32-bit value written
// beside it. One parameterized test body serves every table: decimal, spaces, hexadecimal and
// invalid texts. As 0 is the answer both for a valid zero and for a refused text, a refusal shows
// only where a laxer reading would give another number.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct NumberCase {
  std::string text;
  std::int32_t value;  // 0 for every invalid text
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter; the quotes make spaces at either end visible.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ParseNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, GivesValueOrZero) {
  EXPECT_EQ(ParseNumber(GetParam().text), GetParam().value);
}

// Leading zeros do not count against the range. 2147483648 is a telling case: wrapped to 32 bits
// it would come out as kMin, so the expected 0 demands a range check. 99999999999999999999
// overflows 64 bits as well.
INSTANTIATE_TEST_SUITE_P(
    Decimal, ParseNumberTest,
    testing::Values(NumberCase{"100", 100}, NumberCase{"7", 7}, NumberCase{"0", 0},
                    NumberCase{"+0", 0}, NumberCase{"-0", 0}, NumberCase{"-42", -42},
                    NumberCase{"+12345", 12345}, NumberCase{"012345", 12345},
                    NumberCase{"0000000000000000000042101", 42101}, NumberCase{"-007", -7},
                    NumberCase{"2147483647", kMax}, NumberCase{"+2147483647", kMax},
                    NumberCase{"-2147483648", kMin}, NumberCase{"00002147483647", kMax},
                    // Just past either end of the range, and far past it.
                    NumberCase{"2147483648", 0}, NumberCase{"+2147483648", 0},
                    NumberCase{"-2147483649", 0}, NumberCase{"4294967296", 0},
                    NumberCase{"99999999999999999999", 0}));

// Leading spaces may also stand before a hexadecimal prefix, but none may follow a sign or prefix.
// The no-break space needs a literal of its own, since a \x escape would take the digits of 100 as
// part of itself.
INSTANTIATE_TEST_SUITE_P(
    Spaces, ParseNumberTest,
    testing::Values(NumberCase{" 100", 100}, NumberCase{"     -5", -5}, NumberCase{" $64", 100},
                    NumberCase{"  0x64", 100},
                    // Only leading spaces are skipped, and only the space itself.
                    NumberCase{"100 ", 0}, NumberCase{" 100 ", 0}, NumberCase{"\t100", 0},
                    NumberCase{"100\t", 0}, NumberCase{"1 00", 0}, NumberCase{"- 1", 0},
                    NumberCase{"$ 10", 0}, NumberCase{"0x 10", 0},
                    NumberCase{std::string("\xA0"
                                           "100"),
                               0}));  // no-break space

// Hexadecimal digits fill a 32-bit pattern that is read as signed, so values above kMax are
// accepted here: 0xfffffffe is 4294967294, and less 4294967296 that gives -2.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, ParseNumberTest,
    testing::Values(NumberCase{"$64", 100}, NumberCase{"0x64", 100}, NumberCase{"0X64", 100},
                    NumberCase{"x64", 100}, NumberCase{"X64", 100}, NumberCase{"x10", 16},
                    NumberCase{"0X1f", 31}, NumberCase{"$aBcDeF", 0xABCDEF}, NumberCase{"$0", 0},
                    NumberCase{"0x0", 0}, NumberCase{"$0000000000FF", 255},
                    NumberCase{"$7FFFFFFF", kMax}, NumberCase{"$80000000", kMin},
                    NumberCase{"$FFFFFFFF", -1}, NumberCase{"0xfffffffe", -2},
                    NumberCase{"$00000000FFFFFFFF", -1},
                    // More than 32 bits.
                    NumberCase{"$100000000", 0}, NumberCase{"0x1FFFFFFFF", 0},
                    // A prefix without digits, or with something that is no digit.
                    NumberCase{"$", 0}, NumberCase{"x", 0}, NumberCase{"X", 0}, NumberCase{"0x", 0},
                    NumberCase{"0X", 0}, NumberCase{" 0x", 0}, NumberCase{"$G", 0},
                    NumberCase{"0x1g", 0}, NumberCase{"$10 ", 0}, NumberCase{"0x$10", 0},
                    NumberCase{"$$10", 0}, NumberCase{"0xx10", 0}, NumberCase{"00x10", 0},
                    NumberCase{"$-1", 0}, NumberCase{"$+1", 0}));

// A sign cannot be combined with a hexadecimal prefix. The text with a zero byte is built with its
// length, 4; without it the string would end before that byte and be a valid 100.
INSTANTIATE_TEST_SUITE_P(
    Invalid, ParseNumberTest,
    testing::Values(NumberCase{"", 0}, NumberCase{" ", 0}, NumberCase{"   ", 0}, NumberCase{"+", 0},
                    NumberCase{"-", 0}, NumberCase{"+-1", 0}, NumberCase{"-+1", 0},
                    NumberCase{"--1", 0}, NumberCase{"-$10", 0}, NumberCase{"+$10", 0},
                    NumberCase{"-0x10", 0}, NumberCase{"12a", 0}, NumberCase{"a12", 0},
                    NumberCase{"1e3", 0}, NumberCase{"1.0", 0}, NumberCase{"1,000", 0},
                    NumberCase{"100\r", 0}, NumberCase{"100\n", 0},
                    NumberCase{std::string("100\0", 4), 0}, NumberCase{"\xCD\xC5\xD2", 0}));

}  // namespace
}  // namespace ern
