// Windows-1251 text as the window and the console show it: every byte, the undefined one too.
#include <gtest/gtest.h>

#include <string>

#include "files/cp1251.h"
#include "files/cp1251_table.h"

namespace ern {
namespace {

TEST(ShownText, EveryByteShowsAsItsCodePointAndTheUndefinedOneAsItsNumber) {
  // The counter is an int because a char could not reach 256 to end the loop.
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    // The table holds 0 for 0x98, so that byte needs its own case; byte 0xC0 reads entry 0x40.
    const char32_t expected =
        b < 0x80 ? static_cast<char32_t>(b)
                 : (b == 0x98 ? 0x98 : cp1251::kHighHalf[static_cast<std::size_t>(b - 0x80)]);
    EXPECT_EQ(static_cast<char32_t>(cp1251::ShownChar(byte)), expected) << b;
    if (b != 0x98) {
      EXPECT_EQ(cp1251::ToShownUtf8(std::string(1, byte)), cp1251::ToUtf8(std::string(1, byte)))
          << b;
    }
  }
}

TEST(ShownText, TextKeepsEveryByteInOrder) {
  // The length is given because the text holds a zero byte, at which a plain literal would end
  // after 10 bytes.
  const std::string text("\xCE\xD2\xD7\xC5\xD2\xDB\n\xB8\xA8\x98\0x", 12);
  // 21 bytes: eight Cyrillic letters and U+0098 take two each, the line feed, zero and x one each.
  EXPECT_EQ(cp1251::ToShownUtf8(text), std::string("ОТЧЕТЫ\nёЁ\xC2\x98\0x", 21));
  EXPECT_EQ(cp1251::ToShownUtf16(text), std::u16string(u"ОТЧЕТЫ\nёЁ\u0098\0x", 12));
  EXPECT_EQ(cp1251::ToShownUtf16(""), u"");
}

}  // namespace
}  // namespace ern
