#include "batch/print_log.h"

#include "files/cp1251.h"

namespace ern::batch {

void TPrintLog::Append(std::string_view line) {
  std::string text = cp1251::ToShownUtf8(line);
  text += '\n';
  // A log that cannot be written must not end the run half-way: the files on disk matter more.
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0)
    failed_ = true;
}

}  // namespace ern::batch
