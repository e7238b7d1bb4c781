#include "batch/print_log.h"

#include "batch/console.h"
#include "files/cp1251.h"

namespace ern::batch {

TPrintLog::TPrintLog(std::FILE* out)
    : out_(out), every_line_(IsTerminal(out)), last_flush_(std::chrono::steady_clock::now()) {}

TPrintLog::~TPrintLog() {
  Flush();
}

void TPrintLog::Append(std::string_view line) {
  text_.clear();
  cp1251::AppendShownUtf8(line, &text_);
  text_ += '\n';
  // A log that cannot be written must not end the run half-way: the files on disk matter more.
  if (std::fwrite(text_.data(), 1, text_.size(), out_) != text_.size())
    failed_ = true;
  if (every_line_ || std::chrono::steady_clock::now() - last_flush_ >= kFlushEvery)
    Flush();
}

void PrintError(const std::string& utf8_text) {
  PrintErrorOn(stderr, utf8_text);
}

void PrintErrorOn(std::FILE* err, const std::string& utf8_text) {
  std::fputs(utf8_text.c_str(), err);
  std::fputc('\n', err);
  std::fflush(err);
}

void TPrintLog::Flush() {
  if (std::fflush(out_) != 0)
    failed_ = true;
  last_flush_ = std::chrono::steady_clock::now();
}

}  // namespace ern::batch
