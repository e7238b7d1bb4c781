/*
 * Runs a child process in two ways. RunProcess starts it on pipes, drains them until both streams
 * end, and only then collects the exit status. TBackgroundProcess sends the output to temporary
 * files instead, so FileContents can read it while the child runs. There status_ stays negative
 * until Wait has reaped the child, and both Signal and the destructor depend on that.
 */
#include "tests/batch/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/spawn_posix.h"

namespace ern::test {

namespace {

// Owns both ends of a pipe. An end that is closed becomes -1, so closing it early and again in the
// destructor is harmless. O_CLOEXEC keeps the raw descriptors from surviving an exec.
class TPipe {
 public:
  TPipe() {
    if (::pipe2(fds_.data(), O_CLOEXEC) != 0)
      throw std::runtime_error("pipe2 failed");
  }
  ~TPipe() {
    CloseRead();
    CloseWrite();
  }
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  int Read() const { return fds_[0]; }
  int Write() const { return fds_[1]; }
  void CloseRead() { Close(0); }
  void CloseWrite() { Close(1); }

 private:
  void Close(int end) {
    if (fds_[end] >= 0)
      ::close(fds_[end]);
    fds_[end] = -1;
  }
  std::array<int, 2> fds_{-1, -1};
};

}  // namespace

TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          TStdout out_kind, const char* out_file) {
  TPipe out;
  TPipe err;
  if (out_kind == TStdout::ReaderGone)
    out.CloseRead();  // before the start: not even the first line finds a reader
  // A given out_file replaces the pipe here; the pipe then has no writer after CloseWrite below,
  // and Out ends empty.
  TSpawnStream to_out{.Fd = out.Write()};
  if (out_file != nullptr)
    to_out = {.Path = out_file};
  const pid_t pid = Spawn(program, args, to_out, {.Fd = err.Write()});
  // While this process held a writing end, read would not report the end of the stream and the
  // loop below would not finish.
  out.CloseWrite();
  err.CloseWrite();

  // Both streams are read side by side, so that neither pipe can fill and stall the child.
  TProcessResult result;
  std::array<pollfd, 2> polled{{{out.Read(), POLLIN, 0}, {err.Read(), POLLIN, 0}}};
  std::array<std::string*, 2> targets{&result.Out, &result.Err};
  // With ReaderGone the first descriptor is -1, so the count starts at 1 and only Err is awaited.
  int open_streams = 0;
  for (const pollfd& stream : polled)
    open_streams += stream.fd >= 0 ? 1 : 0;  // poll skips a negative one
  while (open_streams > 0) {
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR)
        continue;
      throw std::runtime_error("poll failed");
    }
    for (std::size_t i = 0; i < polled.size(); ++i) {
      // Any event leads to a read, not just POLLIN: a hangup without data gives 0 and ends the
      // stream.
      if (polled[i].fd < 0 || polled[i].revents == 0)
        continue;
      char buffer[4096];
      const ssize_t got = ::read(polled[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        targets[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        polled[i].fd = -1;  // poll skips it from now on
        --open_streams;
      }
    }
  }

  result.Status = ExitStatus(WaitStatus(pid));
  return result;
}

}  // namespace ern::test

namespace ern::test {

namespace {

// mkstemp writes the chosen name into pattern and creates the file, which the caller has to
// unlink.
std::string TempFile(const char* what) {
  std::string pattern = std::string("/tmp/ern-") + what + "-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0)
    throw std::runtime_error("mkstemp failed");
  ::close(fd);
  return pattern;
}

}  // namespace

std::string FileContents(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

TBackgroundProcess::TBackgroundProcess(const std::string& program,
                                       const std::vector<std::string>& args)
    : out_path_(TempFile("out")), err_path_(TempFile("err")) {
  process_ = Spawn(program, args, IntoFile(out_path_), IntoFile(err_path_));
}

TBackgroundProcess::~TBackgroundProcess() {
  // A zero wait reaps a child that has already ended; after SIGKILL the second wait reaps it,
  // leaving no zombie.
  if (Wait(std::chrono::milliseconds(0)) < 0) {
    ::kill(static_cast<pid_t>(process_), SIGKILL);
    Wait(std::chrono::minutes(1));
  }
  ::unlink(out_path_.c_str());
  ::unlink(err_path_.c_str());
}

void TBackgroundProcess::Stop() {
  Signal(SIGTERM);
}

void TBackgroundProcess::Signal(int signal) {
  // Once reaped, the pid may belong to another process, so no signal is sent.
  if (status_ < 0)
    ::kill(static_cast<pid_t>(process_), signal);
}

// Polls every 10 ms and looks at least once, even with a limit of 0. The status is kept because
// waitpid yields it only once; later calls return it directly.
int TBackgroundProcess::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (status_ < 0) {
    int status = 0;
    const pid_t got = ::waitpid(static_cast<pid_t>(process_), &status, WNOHANG);
    if (got == static_cast<pid_t>(process_)) {
      status_ = ExitStatus(status);
      break;
    }
    if (got < 0 && errno != EINTR)
      throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() >= deadline)
      break;
    ::usleep(10000);
  }
  return status_;
}

}  // namespace ern::test
