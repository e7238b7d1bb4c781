#include "files/cp1251.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "files/cp1251_table.h"

namespace ern::cp1251 {

namespace {

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // Every code point of the table lies below 0x10000.
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The byte of each code point of the basic Cyrillic block (U+0400..U+045F): names are mostly
// made of these, so they are found without a search.
constexpr std::array<std::uint8_t, 0x60> MakeCyrillic() {
  std::array<std::uint8_t, 0x60> bytes{};
  for (char32_t cp = 0x400; cp < 0x460; ++cp) {
    const int b = ByteOf(cp);
    bytes[cp - 0x400] = b < 0 ? 0 : static_cast<std::uint8_t>(b);
  }
  return bytes;
}
constexpr auto kCyrillic = MakeCyrillic();

int ByteOfFast(char32_t cp) {
  if (cp < 0x80)
    return static_cast<int>(cp);
  if (cp >= 0x400 && cp < 0x460) {
    const int b = kCyrillic[cp - 0x400];
    return b == 0 ? -1 : b;
  }
  return ByteOf(cp);
}

// Upper-case partner of every byte.
constexpr std::array<char, 256> MakeUpper() {
  std::array<char, 256> up{};
  for (int i = 0; i < 256; ++i)
    up[static_cast<std::size_t>(i)] = static_cast<char>(i);
  const auto set = [&up](int lower, int upper) {
    up[static_cast<std::size_t>(lower)] = static_cast<char>(upper);
  };
  for (int c = 'a'; c <= 'z'; ++c)
    set(c, c - 'a' + 'A');
  for (int c = 0xE0; c <= 0xFF; ++c)
    set(c, c - 0x20);  // а..я
  set(0x90, 0x80);     // ђ
  set(0x83, 0x81);     // ѓ
  for (int c = 0x9A; c <= 0x9F; ++c)
    set(c, c - 0x10);  // љ њ ќ ћ џ (0x9B is a quote)
  set(0x9B, 0x9B);
  set(0xA2, 0xA1);  // ў
  set(0xBC, 0xA3);  // ј
  set(0xB4, 0xA5);  // ґ
  set(0xB8, 0xA8);  // ё
  set(0xBA, 0xAA);  // є
  set(0xBF, 0xAF);  // ї
  set(0xB3, 0xB2);  // і
  set(0xBE, 0xBD);  // ѕ
  return up;
}
constexpr auto kUpper = MakeUpper();

}  // namespace

namespace {

// The UTF-8 forms of the 256 bytes, made once, so that converting a text costs a copy a byte.
// Size 0: a byte without a form.
struct Utf8Sequence {
  std::uint8_t size = 0;
  char bytes[3] = {};
};
using Utf8Table = std::array<Utf8Sequence, 256>;

// code_point(byte) gives the byte's code point, or -1 where it has none.
template <class CodePoint>
Utf8Table MakeUtf8Table(CodePoint code_point) {
  Utf8Table sequences{};
  for (std::size_t b = 0; b < sequences.size(); ++b) {
    const long cp = code_point(static_cast<char>(b));
    if (cp < 0)
      continue;
    std::string utf8;
    AppendUtf8(static_cast<char32_t>(cp), &utf8);
    sequences[b].size = static_cast<std::uint8_t>(utf8.size());
    utf8.copy(sequences[b].bytes, utf8.size());
  }
  return sequences;
}

// Appends the forms of text's bytes; false, with *out as it was, at a byte without one.
bool AppendThrough(const Utf8Table& sequences, std::string_view text, std::string* out) {
  const std::size_t start = out->size();
  // Room for the longest form of every byte; what is not used goes at the end.
  out->resize(start + 3 * text.size());
  char* at = out->data() + start;
  for (const char c : text) {
    const Utf8Sequence& sequence = sequences[static_cast<unsigned char>(c)];
    if (sequence.size == 0) {
      out->resize(start);
      return false;
    }
    std::memcpy(at, sequence.bytes, sizeof sequence.bytes);
    at += sequence.size;
  }
  out->resize(static_cast<std::size_t>(at - out->data()));
  return true;
}

}  // namespace

std::optional<std::string> ToUtf8(std::string_view text) {
  std::string out;
  if (!AppendToUtf8(text, &out))
    return std::nullopt;
  return out;
}

bool AppendToUtf8(std::string_view text, std::string* out) {
  static const Utf8Table kForms = MakeUtf8Table([](char byte) -> long {
    const auto b = static_cast<unsigned char>(byte);
    if (b < 0x80)
      return b;
    const char32_t cp = kHighHalf[b - 0x80];
    return cp == 0 ? -1 : static_cast<long>(cp);
  });
  return AppendThrough(kForms, text, out);
}

std::optional<std::string> FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
      return std::nullopt;
    }
    if (i + static_cast<std::size_t>(extra) >= n)
      return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80)
        return std::nullopt;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return std::nullopt;
    const int byte = ByteOfFast(cp);
    if (byte < 0)
      return std::nullopt;
    out.push_back(static_cast<char>(byte));
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

char ToUpper(char c) {
  return kUpper[static_cast<unsigned char>(c)];
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (kUpper[static_cast<unsigned char>(a[i])] != kUpper[static_cast<unsigned char>(b[i])]) {
      return false;
    }
  }
  return true;
}

char16_t ShownChar(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  if (b < 0x80)
    return b;
  const char32_t cp = kHighHalf[b - 0x80];
  return static_cast<char16_t>(cp == 0 ? b : cp);
}

std::u16string ToShownUtf16(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    out[i] = ShownChar(text[i]);
  return out;
}

std::string ToShownUtf8(std::string_view text) {
  std::string out;
  AppendShownUtf8(text, &out);
  return out;
}

void AppendShownUtf8(std::string_view text, std::string* out) {
  // Every byte shows as some code point, so this never fails.
  static const Utf8Table kShown =
      MakeUtf8Table([](char byte) -> long { return static_cast<long>(ShownChar(byte)); });
  AppendThrough(kShown, text, out);
}

std::string UpperCase(std::string_view text) {
  std::string upper;
  UpperCaseInto(text, &upper);
  return upper;
}

void UpperCaseInto(std::string_view text, std::string* upper) {
  upper->resize(text.size());
  char* out = upper->data();
  for (const char c : text)
    *out++ = kUpper[static_cast<unsigned char>(c)];
}

}  // namespace ern::cp1251
