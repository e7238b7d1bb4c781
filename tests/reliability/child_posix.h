// Child processes for the tests that need more than one process: ern-batch and its crash-test
// build started, stopped, killed and waited for.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ern::test {

std::string BatchProgram();      // the shipped ern-batch
std::string CrashTestProgram();  // ern-batch with the crash hook (tests only)

class TChild {
 public:
  // Starts program with args in the current working directory, with the variables of env
  // ("NAME=value") added to the environment; standard input empty, standard output and error
  // into temporary files.
  TChild(const std::string& program, const std::vector<std::string>& args,
         const std::vector<std::string>& env = {});
  ~TChild();  // kills a child still running, and waits for it
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  // Waits until the child has stopped itself (true) or ended (false).
  bool WaitStopped();
  void Signal(int signal);
  // Waits for the end; the exit status, or 128 + the signal that ended it.
  int Wait();
  std::string Out() const;
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
  std::string out_path_;
  std::string err_path_;
};

struct TRunResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Runs a program to its end.
TRunResult RunToEnd(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {});

}  // namespace ern::test
