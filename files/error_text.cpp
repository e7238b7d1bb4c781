#include "files/io_error.h"

namespace ern {

namespace {

// Bytes that a box or a console would swallow or show as nothing: control bytes, DEL, and 0x98,
// which has no character in Windows-1251. A name the user must find keeps every byte visible.
bool Invisible(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == 0x98;
}

void AppendVisible(std::string* text, std::string_view path) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (!Invisible(byte)) {
      text->push_back(c);
      continue;
    }
    text->append("\\x");
    text->push_back(kHex[byte >> 4]);
    text->push_back(kHex[byte & 15]);
  }
}

}  // namespace

std::string ErrorText(std::string_view message, std::string_view path) {
  std::string text(message);
  // A message that already ends in ".", " ", "!", ")", "," or "-" (all at or below "." in the
  // code page) keeps its own ending.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  if (!path.empty()) {
    text += '\n';
    AppendVisible(&text, path);
  }
  return text;
}

}  // namespace ern
