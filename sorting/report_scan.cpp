#include "sorting/report_scan.h"

#include <cstring>
#include <vector>

#include "files/line_file.h"
#include "files/platform_file.h"

namespace ern {

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;

// The lines of a text given block by block.
class TLineSplitter {
 public:
  explicit TLineSplitter(const std::function<bool(std::string_view)>& each_line)
      : each_line_(each_line) {}

  // False once the text has ended (an end mark) or the caller wants no more lines.
  bool Take(const char* bytes, std::size_t size) {
    std::size_t pos = 0;
    if (after_cr_ && size > 0) {
      after_cr_ = false;
      if (bytes[0] == kLf)
        pos = 1;
    }
    // The block's text ends at its first end mark: looked for once, not at every line.
    const void* mark = std::memchr(bytes + pos, LineFile::kEndMark, size - pos);
    const char* text_end = mark != nullptr ? static_cast<const char*>(mark) : bytes + size;
    while (pos < size) {
      const char* from = bytes + pos;
      const std::size_t text = static_cast<std::size_t>(text_end - from);
      const void* cr = std::memchr(from, kCr, text);
      if (cr == nullptr) {
        line_.append(from, text);
        if (mark == nullptr)
          return true;
        End();  // the text ends at the mark
        return false;
      }
      const auto n = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
      line_.append(from, n);
      pos += n + 1;
      if (!each_line_(line_))
        return false;
      line_.clear();
      if (pos == size) {
        after_cr_ = true;
      } else if (bytes[pos] == kLf) {
        ++pos;
      }
    }
    return true;
  }

  // The end of the text: a last line without a line end is a line.
  void End() {
    if (!line_.empty())
      each_line_(line_);
    line_.clear();
  }

 private:
  const std::function<bool(std::string_view)>& each_line_;
  std::string line_;
  bool after_cr_ = false;
};

}  // namespace

void TReportScan::EachLine(const std::string& path,
                           const std::function<bool(std::string_view line)>& each_line) {
  // Released however the scan ends, also by an error of the caller's.
  TPlatformFile file(path, TFileAccess::Read, TFileCreation::OpenExisting);
  std::vector<char> block(kBlockSize);
  TLineSplitter lines(each_line);
  for (;;) {
    const std::uint32_t got = file.Read(block.data(), static_cast<std::uint32_t>(block.size()));
    if (!lines.Take(block.data(), got))
      break;
    if (got < block.size()) {
      lines.End();
      break;
    }
  }
  file.Close();
}

}  // namespace ern
