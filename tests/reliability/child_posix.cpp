#include "tests/reliability/child_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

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
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_TRUNC, 0);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e)
    variables.emplace_back(*e);
  variables.insert(variables.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& v : variables)
    envp.push_back(v.data());
  envp.push_back(nullptr);

  const int spawned =
      posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    throw std::runtime_error("cannot start " + program);
}

TChild::~TChild() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    Wait();
  }
  unlink(out_path_.c_str());
  unlink(err_path_.c_str());
}

bool TChild::WaitStopped() {
  int status = 0;
  while (waitpid(pid_, &status, WUNTRACED) < 0) {
    if (errno != EINTR)
      throw std::runtime_error("waitpid failed");
  }
  if (WIFSTOPPED(status))
    return true;
  ended_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

void TChild::Signal(int signal) {
  if (!ended_)
    kill(pid_, signal);
}

int TChild::Wait() {
  if (ended_)
    return status_;
  int status = 0;
  for (;;) {
    if (waitpid(pid_, &status, 0) < 0) {
      if (errno == EINTR)
        continue;
      throw std::runtime_error("waitpid failed");
    }
    break;
  }
  ended_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
