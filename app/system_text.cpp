#include "app/system_text.h"

#include "files/cp1251.h"

namespace ern {

QString SystemText(std::string_view cp1251_text) {
  // Straight into the string: the run log converts every line that it shows.
  QString text(static_cast<qsizetype>(cp1251_text.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char c : cp1251_text)
    *out++ = QChar(cp1251::ShownChar(c));
  return text;
}

}  // namespace ern
