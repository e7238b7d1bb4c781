// A report read in large blocks, line by line by the reading rules of LineFile: a line ends at
// CR LF or at a lone CR, a lone LF belongs to its line, the text ends before the first end mark,
// and no empty line follows a final line end. For a pass that only looks at a report ahead of
// the run over it (which reads through LineFile, 128 bytes at a time, as every report is read):
// what it finds saves work, and a line it missed would only cost that work.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "files/line_file.h"
#include "files/platform.h"

namespace ern {

// A report being read line by line through a handle the run holds (THeldReport): a look ahead
// reads it through the same handle, from its first byte, and leaves the handle where the reader
// had it (after the bytes it has read so far), so that the report is opened once, and a file
// that is no regular file could give nothing a second time.
struct TReportReading {
  std::string Path;  // what errors name
  TPlatform::Handle Handle = 0;
  const LineFile* Reader = nullptr;
};

class TReportScan {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  // Calls each_line for every line of the file at path, in order, until it gives false. Raises
  // IoError, with the path, where the file cannot be opened or read.
  static void EachLine(const std::string& path,
                       const std::function<bool(std::string_view line)>& each_line);
  // The same through the handle of a report being read, which is left where its reader had it.
  static void EachLine(const TReportReading& reading,
                       const std::function<bool(std::string_view line)>& each_line);
};

}  // namespace ern
