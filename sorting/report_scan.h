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

namespace ern {

class TReportScan {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  // Calls each_line for every line of the file at path, in order, until it gives false. Raises
  // IoError, with the path, where the file cannot be opened or read.
  static void EachLine(const std::string& path,
                       const std::function<bool(std::string_view line)>& each_line);
};

}  // namespace ern
