// Runs a check where file permissions bind: directly for an ordinary user, and for root in a
// child process that has given up root (root may read and write any folder).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace ern::test {

// check gives true when everything held; the working folder is opened to the other user.
inline bool AsOrdinaryUser(const std::function<bool()>& check) {
  if (geteuid() != 0)
    return check();
  chmod(std::filesystem::current_path().c_str(), 0777);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0)
      _exit(3);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ern::test
