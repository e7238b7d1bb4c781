// The lines of a file by the reading rules, written apart from LineFile so that the tests and
// the fuzzers can hold it to them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ern::test {

// A line ends at CR LF or a lone CR; the text ends before the first end mark (26); a last line
// without a line end counts; no empty line follows the last line end.
inline std::vector<std::string> ModelLines(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t cr = text.find('\r', i);
    if (cr == std::string_view::npos) {
      lines.emplace_back(text.substr(i));
      break;
    }
    lines.emplace_back(text.substr(i, cr - i));
    i = cr + 1;
    if (i < text.size() && text[i] == '\n')
      ++i;
  }
  return lines;
}

}  // namespace ern::test
