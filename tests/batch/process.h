// Runs a program as a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace ern::test {

struct TProcessResult {
  int Status = -1;  // the exit status; on POSIX 128 + the signal number where a signal ended it
  std::string Out;  // standard output
  std::string Err;  // standard error
};

// Where the child's standard output goes.
enum class TStdout {
  Collected,   // a pipe, read into Out
  ReaderGone,  // a pipe whose reading end is closed before the child starts: every write fails
};

// Runs program with args (UTF-8) in the current working directory, standard input empty, and
// waits for it to end.
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          TStdout out = TStdout::Collected);

// The same with standard output going to the file out_file (POSIX only: /dev/full); Out stays
// empty.
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const char* out_file);

}  // namespace ern::test
