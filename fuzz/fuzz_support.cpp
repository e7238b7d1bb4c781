/*
 * Gives fuzz targets file access through plain POSIX calls, so results can be compared without
 * using the layer under test. EnterScratchFolder comes first, since the relative names used
 * afterwards resolve against the folder it enters. A failed Check ends in Fail, which aborts the
 * process.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ern::fuzz {

void EnterScratchFolder() {
  static bool entered = false;
  if (entered)
    return;
  entered = true;
  // mkdtemp replaces the X's in place, so the pattern must be a writable string, and chdir then
  // sees the final name.
  std::string pattern =
      access("/dev/shm", W_OK) == 0 ? "/dev/shm/ern-fuzz-XXXXXX" : "/tmp/ern-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0)
    Fail("cannot make a scratch folder");
}

void WriteRaw(const std::string& name, std::string_view bytes) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  Check(fd >= 0, "cannot create a file");
  // write may take fewer bytes than asked, so the loop resumes at done.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    Check(n > 0, "cannot write a file");
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

std::string ReadRaw(const std::string& name) {
  std::string bytes;
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0)
      break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

bool ExistsRaw(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0;
}

std::string ModelKept(std::string_view bytes) {
  // With 200 bytes the search starts at 72: a mark at 50 is ignored, one at 100 keeps bytes 0 to
  // 99.
  const std::size_t from = bytes.size() > 128 ? bytes.size() - 128 : 0;
  const std::size_t mark = bytes.find('\x1A', from);
  return std::string(mark == std::string_view::npos ? bytes : bytes.substr(0, mark));
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace ern::fuzz
