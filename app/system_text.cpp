#include "app/system_text.h"

#include <optional>
#include <string>

#include "files/cp1251.h"

namespace ern {

QString SystemText(std::string_view cp1251_text) {
  if (const std::optional<std::string> utf8 = cp1251::ToUtf8(cp1251_text))
    return QString::fromStdString(*utf8);
  QString text;
  text.reserve(static_cast<qsizetype>(cp1251_text.size()));
  for (const char c : cp1251_text) {
    if (const std::optional<std::string> one = cp1251::ToUtf8(std::string_view(&c, 1)))
      text += QString::fromStdString(*one);
    else
      text += QChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace ern
