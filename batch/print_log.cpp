#include "batch/print_log.h"

#include "batch/console.h"
#include "files/cp1251.h"

namespace ern::batch {

std::string ConsoleText(std::string_view cp1251_text) {
  std::string out;
  out.reserve(cp1251_text.size() * 2);
  for (const char c : cp1251_text) {
    if (auto utf8 = cp1251::ToUtf8(std::string_view(&c, 1))) {
      out += *utf8;
    } else {  // U+0080..U+00FF, the code point of the same number
      const auto byte = static_cast<unsigned char>(c);
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

TPrintLog::TPrintLog(std::FILE* out)
    : out_(out), every_line_(IsTerminal(out)), last_flush_(std::chrono::steady_clock::now()) {}

TPrintLog::~TPrintLog() {
  Flush();
}

void TPrintLog::Append(std::string_view line) {
  std::string text = ConsoleText(line);
  text += '\n';
  // A log that cannot be written must not end the run half-way: the files on disk matter more.
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size())
    failed_ = true;
  if (every_line_ || std::chrono::steady_clock::now() - last_flush_ >= kFlushEvery)
    Flush();
}

void TPrintLog::Flush() {
  if (std::fflush(out_) != 0)
    failed_ = true;
  last_flush_ = std::chrono::steady_clock::now();
}

}  // namespace ern::batch
