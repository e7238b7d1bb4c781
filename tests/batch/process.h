// Runs a program as a child process and collects what it printed.
#pragma once

#include <chrono>
#include <cstdint>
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
// waits for it to end. Standard output goes to the file out_file where one is given (Out then
// stays empty), else as out says. Each platform's source starts the process its own way.
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          TStdout out, const char* out_file);

inline TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                 TStdout out = TStdout::Collected) {
  return RunProcess(program, args, out, nullptr);
}

// The same with standard output going to the file out_file (POSIX only: /dev/full).
inline TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                 const char* out_file) {
  return RunProcess(program, args, TStdout::Collected, out_file);
}

// What the file at path (UTF-8) holds; empty where it cannot be read.
std::string FileContents(const std::string& path);

// A program left running (ern-batch --watch), started in the current working directory with
// standard input empty; what it prints goes into files of its own outside that folder, read while
// it runs.
class TBackgroundProcess {
 public:
  TBackgroundProcess(const std::string& program, const std::vector<std::string>& args);
  // Ends a process still running (it is killed) and removes the files.
  ~TBackgroundProcess();
  TBackgroundProcess(const TBackgroundProcess&) = delete;
  TBackgroundProcess& operator=(const TBackgroundProcess&) = delete;

  // Asks it to stop as the staff do: SIGTERM on POSIX; on Windows Ctrl+C in its console (the
  // process is started in a console of this test program's own, which ignores Ctrl+C itself).
  void Stop();
#ifndef _WIN32
  void Signal(int signal);
#endif
  // Waits at most `limit` for its end: its exit status (POSIX: 128 + the signal that ended it),
  // or -1 where it is still running.
  int Wait(std::chrono::milliseconds limit);
  // What it printed so far.
  std::string Out() const {
    return FileContents(out_path_);
  }
  std::string Err() const {
    return FileContents(err_path_);
  }

 private:
  std::intptr_t process_ = -1;  // the pid (POSIX), the process handle (Windows)
  int status_ = -1;
  std::string out_path_;
  std::string err_path_;
};

}  // namespace ern::test
