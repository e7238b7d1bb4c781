#include "sorting/report_scan.h"

#include <cstring>
#include <vector>

#include "files/io_error.h"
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

namespace {

// Reads blocks with read(buffer, size) until the text or the caller's wish ends.
template <typename ReadBlock>
void SplitLines(const std::function<bool(std::string_view)>& each_line, ReadBlock read) {
  std::vector<char> block(TReportScan::kBlockSize);
  TLineSplitter lines(each_line);
  for (;;) {
    const std::uint32_t got = read(block.data(), static_cast<std::uint32_t>(block.size()));
    if (!lines.Take(block.data(), got))
      break;
    if (got < block.size()) {
      lines.End();
      break;
    }
  }
}

}  // namespace

void TReportScan::EachLine(const std::string& path,
                           const std::function<bool(std::string_view line)>& each_line) {
  // Released however the scan ends, also by an error of the caller's.
  TPlatformFile file(path, TFileAccess::Read, TFileCreation::OpenExisting);
  SplitLines(each_line, [&](char* bytes, std::uint32_t size) { return file.Read(bytes, size); });
  file.Close();
}

void TReportScan::EachLine(const TReportReading& reading,
                           const std::function<bool(std::string_view line)>& each_line) {
  TPlatform& platform = ActivePlatform();
  const auto check = [&](WinError e) {
    if (e)
      throw IoError(e, reading.Path);
  };
  const std::uint64_t resume_at = reading.Reader->BytesRead();
  const auto resume = [&] { check(platform.Seek(reading.Handle, resume_at)); };
  check(platform.Seek(reading.Handle, 0));
  try {
    SplitLines(each_line, [&](char* bytes, std::uint32_t size) {
      // Fewer bytes than asked for only at the end of the file, as TPlatformFile reads.
      std::uint32_t got = 0;
      while (got < size) {
        std::uint32_t n = 0;
        check(platform.Read(reading.Handle, bytes + got, size - got, &n));
        if (n == 0)
          break;
        got += n;
      }
      return got;
    });
  } catch (...) {
    // The reader goes on where it was, or finds the error itself.
    platform.Seek(reading.Handle, resume_at);
    throw;
  }
  resume();
}

}  // namespace ern
