// The code page at the edges: the system's literals, names on disk, and letter case.
#include <gtest/gtest.h>

#include <string>

#include "files/cp1251.h"
#include "files/texts.h"

namespace ern {
namespace {

TEST(Texts, LiteralIsWindows1251BytesByteForByte) {
  const std::string_view w = "ОТЧЕТЫ"_w;
  const std::string expected = "\xCE\xD2\xD7\xC5\xD2\xDB";
  EXPECT_EQ(std::string(w), expected);
  EXPECT_EQ(std::string("ОТЧЕТЫ\\Новые\\"_w), "\xCE\xD2\xD7\xC5\xD2\xDB\\\xCD\xEE\xE2\xFB\xE5\\");
  EXPECT_EQ(std::string("Ёё№"_w), "\xA8\xB8\xB9");
}

TEST(Cp1251, EveryDefinedByteGoesToUtf8AndBack) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const auto utf8 = cp1251::ToUtf8(byte);
    if (b == 0x98) {
      EXPECT_FALSE(utf8.has_value());
      continue;
    }
    ASSERT_TRUE(utf8.has_value()) << b;
    const auto back = cp1251::FromUtf8(*utf8);
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, byte) << b;
  }
}

TEST(Cp1251, KnownUtf8Forms) {
  EXPECT_EQ(cp1251::ToUtf8("\xCE\xD2\xD7\xC5\xD2\xDB"), "ОТЧЕТЫ");
  EXPECT_EQ(cp1251::ToUtf8("a\x88\xB9\xA0"), "a€№\u00A0");
  EXPECT_EQ(cp1251::FromUtf8("отчеты.rpt"), "\xEE\xF2\xF7\xE5\xF2\xFB.rpt");
  EXPECT_EQ(cp1251::ToUtf8(std::string_view("\0", 1)), std::string(1, '\0'));
}

TEST(Cp1251, Utf8ThatWindows1251CannotHoldIsRefused) {
  const char* const kRefused[] = {
      "日本",              // no such letters
      "\xC3\xA9",          // é
      "\xC0\xAF",          // overlong "/"
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xD0",              // cut short
      "\xD0\x41",          // bad continuation
      "\x80",              // a lone continuation byte
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xF0\x9F\x98\x80",  // an emoji
  };
  for (const char* s : kRefused)
    EXPECT_FALSE(cp1251::FromUtf8(s).has_value()) << s;
}

TEST(Cp1251, ToUpperOfEveryLetterPair) {
  struct Pair {
    unsigned char lower, upper;
  };
  const Pair kPairs[] = {
      {0xB8, 0xA8}, {0x90, 0x80}, {0x83, 0x81}, {0x9A, 0x8A}, {0x9C, 0x8C},
      {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F}, {0xA2, 0xA1}, {0xBC, 0xA3},
      {0xB4, 0xA5}, {0xBA, 0xAA}, {0xBF, 0xAF}, {0xB3, 0xB2}, {0xBE, 0xBD},
  };
  int pairs = 0;
  for (const auto& p : kPairs) {
    EXPECT_EQ(static_cast<unsigned char>(cp1251::ToUpper(static_cast<char>(p.lower))), p.upper)
        << int{p.lower};
    EXPECT_EQ(static_cast<unsigned char>(cp1251::ToUpper(static_cast<char>(p.upper))), p.upper);
    ++pairs;
  }
  for (int c = 0xE0; c <= 0xFF; ++c, ++pairs) {
    EXPECT_EQ(static_cast<unsigned char>(cp1251::ToUpper(static_cast<char>(c))), c - 0x20);
  }
  for (int c = 'a'; c <= 'z'; ++c, ++pairs)
    EXPECT_EQ(cp1251::ToUpper(static_cast<char>(c)), c - 32);
  EXPECT_EQ(pairs, 15 + 32 + 26);

  // Every byte that is no lower-case letter stays as it is: digits, signs, quotes (0x9B, 0x8B),
  // the undefined 0x98, upper-case letters.
  std::string lower_letters;
  for (const auto& p : kPairs)
    lower_letters += static_cast<char>(p.lower);
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool lower =
        (c >= 'a' && c <= 'z') || c >= 0xE0 || lower_letters.find(ch) != std::string::npos;
    if (!lower) {
      EXPECT_EQ(cp1251::ToUpper(ch), ch) << c;
    }
  }
}

TEST(Cp1251, ToUpperAgreesWithUnicodeForEveryCyrillicLetter) {
  // The upper-case partner of each letter is the letter whose code point is the Unicode
  // upper-case one: U+0450..U+045F map to U+0400..U+040F, U+0430..U+044F to U+0410..U+042F,
  // and ґ U+0491 to Ґ U+0490.
  for (int b = 0x80; b < 256; ++b) {
    const auto utf8 = cp1251::ToUtf8(std::string(1, static_cast<char>(b)));
    if (!utf8 || utf8->size() != 2)
      continue;
    const char32_t cp = (static_cast<unsigned char>((*utf8)[0]) & 0x1F) << 6 |
                        (static_cast<unsigned char>((*utf8)[1]) & 0x3F);
    char32_t upper = cp;
    if (cp >= 0x450 && cp <= 0x45F)
      upper = cp - 0x50;
    if (cp >= 0x430 && cp <= 0x44F)
      upper = cp - 0x20;
    if (cp == 0x491)
      upper = 0x490;
    const auto up = cp1251::ToUtf8(std::string(1, cp1251::ToUpper(static_cast<char>(b))));
    ASSERT_TRUE(up.has_value());
    const char32_t got = (static_cast<unsigned char>((*up)[0]) & 0x1F) << 6 |
                         (static_cast<unsigned char>((*up)[1]) & 0x3F);
    EXPECT_EQ(got, upper) << "byte " << b;
  }
}

TEST(Cp1251, BothLettersOfACasePairHaveUtf8FormsOfOneLength) {
  // A folder is searched for a name of another case among the names of its own UTF-8 length.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const auto utf8 = cp1251::ToUtf8(byte);
    const auto upper = cp1251::ToUtf8(std::string(1, cp1251::ToUpper(byte[0])));
    ASSERT_EQ(utf8.has_value(), upper.has_value()) << "byte " << b;
    if (utf8) {
      EXPECT_EQ(utf8->size(), upper->size()) << "byte " << b;
    }
  }
}

TEST(Cp1251, EqualNoCase) {
  EXPECT_TRUE(cp1251::EqualNoCase("ОТЧЕТЫ"_w, "отчеты"_w));
  EXPECT_TRUE(cp1251::EqualNoCase("X.RPT", "x.rpt"));
  EXPECT_TRUE(cp1251::EqualNoCase("ЁЖИК"_w, "ёжик"_w));
  EXPECT_TRUE(cp1251::EqualNoCase("ЇЄІЎҐ"_w, "їєіўґ"_w));
  EXPECT_FALSE(cp1251::EqualNoCase("ОТЧЕТЫ"_w, "отчет"_w));
  EXPECT_FALSE(cp1251::EqualNoCase("Е"_w, "Ё"_w));
  EXPECT_FALSE(cp1251::EqualNoCase("\x8B", "\x9B"));  // quotes are no letters
  EXPECT_TRUE(cp1251::EqualNoCase("", ""));
}

}  // namespace
}  // namespace ern
