#include "batch/console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include "files/win32/wide_paths.h"
#endif

namespace ern::batch {

#ifdef _WIN32

namespace {

// A lone surrogate, which no UTF-8 can hold, becomes U+FFFD.
std::string Utf8(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1)
    return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
  utf8.pop_back();  // the terminating zero
  return utf8;
}

bool IsConsole(std::FILE* stream) {
  DWORD mode = 0;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

UINT console_code_page = 0;

void GiveBackConsoleCodePage() {
  SetConsoleOutputCP(console_code_page);
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
  return IsConsole(stream);
}

void SetUpStreams() {
  const bool out_console = IsConsole(stdout);
  const bool err_console = IsConsole(stderr);
  // The console's code page belongs to the console, not to this process: it is set only where a
  // console shows the streams, and set back when the program ends.
  if (out_console || err_console) {
    console_code_page = GetConsoleOutputCP();
    if (console_code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
      std::atexit(GiveBackConsoleCodePage);
  }
  // The C library leaves both streams unbuffered on any character device, a console or NUL
  // alike, and then writes them a byte at a time: a console shows each byte of a letter's UTF-8
  // on its own, as garbage, and a log sent to NUL (as scheduled tasks do) costs a system call a
  // byte. Buffered, the lines go out whole: on a console each line is flushed (IsTerminal), into
  // anything else at the log's pace; an error is flushed as it is printed.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> Arguments(int /*argc*/, char** /*argv*/) {
  // argv holds the arguments in the ANSI code page, which loses every letter outside it.
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr)
    return args;
  for (int i = 1; i < count; ++i)
    args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

bool ChangeFolder(const std::string& folder) {
  std::wstring wide;
  if (!win32::WidenUtf8(folder, &wide) || wide.empty()) {
    errno = EINVAL;
    return false;
  }
  return ::_wchdir(wide.c_str()) == 0;  // sets errno from Windows' error, as chdir does
}

#else

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

// Into a file or a pipe, the log goes out in large blocks (the log flushes it as it must).
void SetUpStreams() {
  if (!IsTerminal(stdout))
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
}

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool ChangeFolder(const std::string& folder) {
  return ::chdir(folder.c_str()) == 0;
}

#endif

}  // namespace ern::batch
