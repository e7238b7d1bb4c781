// Windows-1251 text at the edges of the system: names on disk, widgets, console output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ern::cp1251 {

// Windows-1251 bytes to UTF-8; a byte that Windows-1251 leaves undefined (0x98) gives nullopt.
std::optional<std::string> ToUtf8(std::string_view text);
// The same, appended to *out; false (and *out as it was) where a byte has no form.
bool AppendToUtf8(std::string_view text, std::string* out);
// UTF-8 to Windows-1251; text that cannot be written in Windows-1251 (or is not UTF-8) gives
// nullopt.
std::optional<std::string> FromUtf8(std::string_view utf8);

// The upper-case letter of a Windows-1251 byte (Latin and Cyrillic); other bytes unchanged.
char ToUpper(char c);
// Equal without regard to case, as the file system compares names.
bool EqualNoCase(std::string_view a, std::string_view b);
// The text with every letter in upper case: texts that are equal without regard to case give
// one string (the key of a name, as the file system compares names).
std::string UpperCase(std::string_view text);
// The same into *upper, whose memory then serves from text to text.
void UpperCaseInto(std::string_view text, std::string* upper);

// Windows-1251 text as a screen or a console shows it, losing none: the one byte that the code
// page leaves undefined (0x98) becomes the code point of the same number, U+0098, so a name that
// holds it still shows it. The window's widgets take UTF-16, ern-batch prints UTF-8.
char16_t ShownChar(char byte);
std::u16string ToShownUtf16(std::string_view text);
std::string ToShownUtf8(std::string_view text);
// The same, appended to *out.
void AppendShownUtf8(std::string_view text, std::string* out);

}  // namespace ern::cp1251
