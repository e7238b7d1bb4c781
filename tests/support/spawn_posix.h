// Starting a child process and waiting for it on POSIX, as the tests that run ern-batch as a
// process do it: standard input empty, standard output and error each to a file or to a
// descriptor of this process.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace ern::test {

// Where a child's standard output or error goes: the file at Path, opened with Flags, where a
// path is given; else the descriptor Fd of this process.
struct TSpawnStream {
  const char* Path = nullptr;
  int Flags = O_WRONLY;
  int Fd = -1;
};

// Into the file at path, from its start.
inline TSpawnStream IntoFile(const std::string& path) {
  return {.Path = path.c_str(), .Flags = O_WRONLY | O_TRUNC};
}

// Starts program with args; envp is its environment (this process's where none is given).
inline pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
                   const TSpawnStream& out, const TSpawnStream& err, char* const* envp = environ) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int target = 1;
  for (const TSpawnStream* stream : {&out, &err}) {
    if (stream->Path != nullptr)
      posix_spawn_file_actions_addopen(&actions, target, stream->Path, stream->Flags, 0);
    else
      posix_spawn_file_actions_adddup2(&actions, stream->Fd, target);
    ++target;
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    throw std::runtime_error("cannot start " + program);
  return pid;
}

// The exit status of a wait's status: 128 + the signal number where a signal ended the child.
inline int ExitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits (options as waitpid takes them) until the child changes state, through interruptions by
// signals; the wait's status.
inline int WaitStatus(pid_t pid, int options = 0) {
  int status = 0;
  while (::waitpid(pid, &status, options) < 0) {
    if (errno != EINTR)
      throw std::runtime_error("waitpid failed");
  }
  return status;
}

}  // namespace ern::test
