// ern-slow-writer SOURCE TARGET PARTS PAUSE_MS HOLD_MS: writes the bytes of SOURCE into TARGET
// as a slow transfer does, holding TARGET open for writing throughout: PARTS parts, PAUSE_MS
// apart, then HOLD_MS more before it closes the file. Prints "written" once the last part is in,
// and "closed" at the end. A native program, so that the system's sharing sees it as a writer on
// Windows (and under Wine, which sees only Windows programs' opens), as on Linux.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// The arguments as given, whatever the ANSI code page (argv would lose the Cyrillic names).
std::vector<std::wstring> Arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> args(wide, wide + count);
  LocalFree(wide);
  return args;
}
using TPath = std::wstring;
#else
using TPath = std::string;
#endif

std::string ReadAll(const TPath& path) {
#ifdef _WIN32
  std::FILE* in = _wfopen(path.c_str(), L"rb");
#else
  std::FILE* in = std::fopen(path.c_str(), "rb");
#endif
  std::string bytes;
  if (in == nullptr)
    return bytes;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    bytes.append(buffer, got);
  std::fclose(in);
  return bytes;
}

class TTarget {
 public:
  explicit TTarget(const TPath& path) {
#ifdef _WIN32
    // Others may read it meanwhile, none may write: as a transfer program opens its file.
    handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    ok_ = handle_ != INVALID_HANDLE_VALUE;
#else
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ok_ = fd_ >= 0;
#endif
  }
  bool Ok() const {
    return ok_;
  }
  bool Write(const std::string& bytes) {
#ifdef _WIN32
    DWORD written = 0;
    return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
#else
    return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
#endif
  }
  void Close() {
#ifdef _WIN32
    CloseHandle(handle_);
#else
    close(fd_);
#endif
  }

 private:
  bool ok_ = false;
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  const std::vector<std::wstring> paths = Arguments();
#else
  const std::vector<std::string> paths(argv, argv + argc);
#endif
  if (argc != 6 || paths.size() != 6) {
    std::fputs("usage: ern-slow-writer SOURCE TARGET PARTS PAUSE_MS HOLD_MS\n", stderr);
    return 2;
  }
  const std::string bytes = ReadAll(paths[1]);
  const long parts = std::strtol(argv[3], nullptr, 10);
  const auto pause = std::chrono::milliseconds(std::strtol(argv[4], nullptr, 10));
  const auto hold = std::chrono::milliseconds(std::strtol(argv[5], nullptr, 10));
  TTarget target(paths[2]);
  if (bytes.empty() || parts < 1 || !target.Ok()) {
    std::fputs("ern-slow-writer: cannot read the source or open the target\n", stderr);
    return 1;
  }
  const std::size_t size = bytes.size() / static_cast<std::size_t>(parts) + 1;
  for (long i = 0; i < parts; ++i) {
    if (i > 0)
      std::this_thread::sleep_for(pause);
    const std::size_t from = std::min(bytes.size(), static_cast<std::size_t>(i) * size);
    if (!target.Write(bytes.substr(from, size)))
      return 1;
  }
  std::puts("written");
  std::fflush(stdout);
  std::this_thread::sleep_for(hold);
  target.Close();
  std::puts("closed");
  return 0;
}
