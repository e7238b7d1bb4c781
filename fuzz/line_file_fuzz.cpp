// LineFile over a file that holds the fuzz bytes: reading against the model of the reading
// rules, appending against the end-mark rule, writing the lines back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/io_error.h"
#include "files/line_file.h"
#include "fuzz/fuzz_support.h"

using ern::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ern::fuzz::EnterScratchFolder();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ern::fuzz::WriteRaw("in.txt", bytes);
  const std::vector<std::string> expected = ern::fuzz::ModelLines(bytes);

  std::vector<std::string> lines;
  {
    ern::LineFile file;
    file.OpenRead("in.txt");
    while (!file.AtEnd()) {
      lines.push_back(file.ReadLine());
      Check(lines.size() <= expected.size(), "more lines than the model");
    }
    // After the end: an empty line and no status.
    Check(file.ReadLine().empty(), "a line after the end");
    Check(ern::IoStatus() == 0, "a status after the end");
    file.CloseFile();
  }
  Check(lines == expected, "lines differ from the model");

  // Writing the lines back gives each with CR LF.
  {
    ern::LineFile out;
    out.OpenNew("out.txt");
    std::string written;
    for (const std::string& line : lines) {
      out.WriteLine(line);
      written += line + "\r\n";
    }
    out.CloseFile();
    Check(ern::fuzz::ReadRaw("out.txt") == written, "written lines differ");
  }

  // Appending to the bytes: cut at the first end mark of the last 128 bytes, then the line.
  {
    ern::LineFile append;
    append.OpenAppend("in.txt");
    append.WriteLine("appended");
    append.CloseFile();
    Check(ern::fuzz::ReadRaw("in.txt") == ern::fuzz::ModelKept(bytes) + "appended\r\n",
          "append differs from the end-mark rule");
  }
  return 0;
}
