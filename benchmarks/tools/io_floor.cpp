// The I/O floor of a report run: the same bytes read and written in blocks of a given size,
// with nothing done in between. It reads every report named on the command line to its end in
// blocks of BLOCK bytes (the last read giving 0, as the run's end test does), and after each
// report writes that report's share of OUT_BYTES to OUT_FILE, also in blocks of BLOCK bytes.
// --files N spreads the blocks over N files (OUT_FILE.0 ...), one after another, as the run
// spreads its lines over its output files; --fsync makes the output durable once per report.
//
//   io_floor [--fsync] [--files N] BLOCK OUT_FILE OUT_BYTES REPORT...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Fail(const char* what, const char* name) {
  std::fprintf(stderr, "io_floor: %s %s: %s\n", what, name, std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool durable = false;
  std::size_t files = 1;
  while (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
    if (std::strcmp(argv[1], "--fsync") == 0) {
      durable = true;
    } else if (std::strcmp(argv[1], "--files") == 0 && argc > 2) {
      files = std::strtoull(argv[2], nullptr, 10);
      --argc;
      ++argv;
    } else {
      break;
    }
    --argc;
    ++argv;
  }
  if (argc < 5 || files == 0) {
    std::fprintf(stderr,
                 "usage: io_floor [--fsync] [--files N] BLOCK OUT_FILE OUT_BYTES REPORT...\n");
    return 2;
  }
  const std::size_t block = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t out_bytes = std::strtoull(argv[3], nullptr, 10);
  if (block == 0)
    return 2;
  std::vector<std::uint64_t> sizes;
  std::uint64_t total = 0;
  for (int i = 4; i < argc; ++i) {
    struct stat st {};
    if (stat(argv[i], &st) != 0)
      return Fail("stat", argv[i]);
    sizes.push_back(static_cast<std::uint64_t>(st.st_size));
    total += static_cast<std::uint64_t>(st.st_size);
  }
  std::vector<int> outs;
  for (std::size_t f = 0; f < files; ++f) {
    const std::string name = files == 1 ? argv[2] : argv[2] + ("." + std::to_string(f));
    const int out = open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (out < 0)
      return Fail("open", name.c_str());
    outs.push_back(out);
  }
  std::size_t next = 0;
  std::vector<char> buffer(block, 'x');
  std::uint64_t read_so_far = 0;
  std::uint64_t written = 0;
  for (int i = 4; i < argc; ++i) {
    const int in = open(argv[i], O_RDONLY | O_CLOEXEC);
    if (in < 0)
      return Fail("open", argv[i]);
    for (;;) {
      const ssize_t n = read(in, buffer.data(), block);
      if (n < 0)
        return Fail("read", argv[i]);
      if (n == 0)
        break;
    }
    close(in);
    read_so_far += sizes[static_cast<std::size_t>(i - 4)];
    // This report's share of the output, in whole blocks; the rest goes with the last report.
    const std::uint64_t due =
        i + 1 == argc ? out_bytes : (total == 0 ? 0 : out_bytes * read_so_far / total);
    while (written < due) {
      const std::uint64_t left = due - written;
      if (left < block && i + 1 < argc)
        break;
      const std::size_t size = left < block ? static_cast<std::size_t>(left) : block;
      if (write(outs[next], buffer.data(), size) != static_cast<ssize_t>(size))
        return Fail("write", argv[2]);
      next = (next + 1) % files;
      written += size;
    }
    for (const int out : outs) {
      if (durable && fsync(out) != 0)
        return Fail("fsync", argv[2]);
    }
  }
  for (const int out : outs) {
    if (close(out) != 0)
      return Fail("close", argv[2]);
  }
  return 0;
}
