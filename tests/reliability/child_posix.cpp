/*
 * Starts programs with their output sent to temporary files, so a child never blocks on a full
 * pipe while the test waits for it. The constructor creates the files and spawns; the waits
 * collect the child's end once and keep its status; the destructor kills what still runs and
 * removes the files. Output has to be read while the object lives.
 */
#include "tests/reliability/child_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/spawn_posix.h"

namespace ern::test {

namespace {

std::string TempFile() {
  std::string pattern = "/tmp/ern-child-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0)
    throw std::runtime_error("mkstemp failed");
  close(fd);
  return pattern;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A variable set to an empty string counts as unset and gives the fallback.
std::string FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

std::string BatchProgram() {
  return FromEnvironment("ERN_BATCH", ERN_BATCH_DEFAULT);
}

std::string CrashTestProgram() {
  return FromEnvironment("ERN_BATCH_CRASHTEST", ERN_CRASHTEST_DEFAULT);
}

TChild::TChild(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env)
    : out_path_(TempFile()), err_path_(TempFile()) {
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e)
    variables.emplace_back(*e);
  variables.insert(variables.end(), env.begin(), env.end());
  // Pointers are taken only once variables is complete: growing it later could move the strings
  // and leave them dangling.
  std::vector<char*> envp;
  for (std::string& v : variables)
    envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_ = Spawn(program, args, IntoFile(out_path_), IntoFile(err_path_), envp.data());
}

TChild::~TChild() {
  if (!ended_) {
    // SIGKILL also ends a stopped child, so the wait that follows cannot hang on one.
    kill(pid_, SIGKILL);
    Wait();
  }
  unlink(out_path_.c_str());
  unlink(err_path_.c_str());
}

bool TChild::WaitStopped() {
  const int status = WaitStatus(pid_, WUNTRACED);
  if (WIFSTOPPED(status))
    return true;
  // The child is already reaped here, so its status is kept for a later Wait().
  ended_ = true;
  status_ = ExitStatus(status);
  return false;
}

void TChild::Signal(int signal) {
  // After the reaping the system may give the pid to another process.
  if (!ended_)
    kill(pid_, signal);
}

int TChild::Wait() {
  if (ended_)
    return status_;
  const int status = WaitStatus(pid_);
  ended_ = true;
  status_ = ExitStatus(status);
  return status_;
}

std::string TChild::Out() const {
  return Slurp(out_path_);
}

std::string TChild::Err() const {
  return Slurp(err_path_);
}

TRunResult RunToEnd(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
  TChild child(program, args, env);
  TRunResult result;
  result.Status = child.Wait();
  result.Out = child.Out();
  result.Err = child.Err();
  return result;
}

}  // namespace ern::test
