#include "files/io_error.h"

namespace ern {

std::string ErrorText(std::string_view message, std::string_view path) {
  std::string text(message);
  // A message that already ends in ".", " ", "!", ")", "," or "-" (all at or below "." in the
  // code page) keeps its own ending.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  if (!path.empty()) {
    text += '\n';
    text += path;
  }
  return text;
}

}  // namespace ern
