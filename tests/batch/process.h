// Runs a program as a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace ern::test {

struct TProcessResult {
  int Status = -1;  // the exit status; 128 + the signal number where a signal ended it
  std::string Out;  // standard output
  std::string Err;  // standard error
};

// Runs program with args in the current working directory, standard input empty, and waits for
// it to end. Where out_file is given, standard output goes to that file instead (Out stays empty).
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const char* out_file = nullptr);

}  // namespace ern::test
