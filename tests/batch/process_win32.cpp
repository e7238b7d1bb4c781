#include <windows.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "files/win32/wide_paths.h"
#include "tests/batch/process.h"

namespace ern::test {

namespace {

std::wstring Wide(const std::string& utf8) {
  std::wstring wide;
  if (!win32::WidenUtf8(utf8, &wide))
    throw std::runtime_error("not UTF-8: " + utf8);
  return wide;
}

// One argument as the C runtime and CommandLineToArgvW read it back: quoted where it is empty or
// holds a blank or a quote; inside the quotes a quote is escaped, and so are the backslashes
// before a quote or before the closing quote (elsewhere a backslash is itself).
void AppendArgument(std::wstring* line, const std::wstring& arg) {
  *line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    *line += arg;
    return;
  }
  *line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line->append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    *line += c;
  }
  line->append(backslashes * 2, L'\\');
  *line += L'"';
}

class THandle {
 public:
  THandle() = default;
  explicit THandle(HANDLE h) { Reset(h); }
  ~THandle() { Close(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE Get() const { return h_; }
  HANDLE* Receive() { return &h_; }
  void Reset(HANDLE h) {
    Close();
    h_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
  }
  void Close() {
    if (h_ != nullptr)
      CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// A pipe whose writing end the child inherits; the reading end stays with this process.
struct TPipe {
  TPipe() {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(Read.Receive(), Write.Receive(), &inherited, 0) ||
        !SetHandleInformation(Read.Get(), HANDLE_FLAG_INHERIT, 0))
      throw std::runtime_error("CreatePipe failed");
  }
  THandle Read;
  THandle Write;
};

// Starts program with args, its standard streams the given handles (inherited), with the
// creation flags given; the process's handle.
HANDLE Start(const std::string& program, const std::vector<std::string>& args, HANDLE in,
             HANDLE out, HANDLE err, DWORD flags) {
  // The program's own name is quoted as it is: argv[0] knows no escapes.
  const std::wstring application = Wide(program);
  std::wstring line = L"\"" + application + L"\"";
  for (const std::string& arg : args)
    AppendArgument(&line, Wide(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      nullptr, &startup, &started))
    throw std::runtime_error("cannot start " + program + ": error " +
                             std::to_string(GetLastError()));
  CloseHandle(started.hThread);
  return started.hProcess;
}

// Reads what the child writes until the last writer has gone (ERROR_BROKEN_PIPE) or, once the
// child has ended, the pipe holds nothing more: all it wrote is in the pipe by then, and a
// process that inherited the pipe from it may keep it open long after (under Wine, the
// explorer.exe that a window program starts for its desktop does).
void ReadAll(HANDLE pipe, HANDLE process, std::string* target) {
  char buffer[4096];
  bool ended = false;
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
      return;
    if (available == 0) {
      if (ended)
        return;
      // Looked at once more after the end: what came just before it is read too.
      ended = WaitForSingleObject(process, 5) == WAIT_OBJECT_0;
      continue;
    }
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr))
      return;
    target->append(buffer, got);
  }
}

}  // namespace

TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          TStdout out_kind, const char* out_file) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  THandle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                          OPEN_EXISTING, 0, nullptr));
  if (nul.Get() == nullptr)
    throw std::runtime_error("cannot open NUL");
  TPipe out;
  TPipe err;
  THandle out_handle;
  if (out_file != nullptr) {
    out_handle.Reset(CreateFileW(Wide(out_file).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                                 nullptr));
    if (out_handle.Get() == nullptr)
      throw std::runtime_error(std::string("cannot open ") + out_file);
  }
  if (out_kind == TStdout::ReaderGone)
    out.Read.Close();  // before the start: not even the first line finds a reader

  // Without a console of its own: no window opens, and its streams are the pipes alone.
  THandle process(Start(program, args, nul.Get(),
                        out_file != nullptr ? out_handle.Get() : out.Write.Get(), err.Write.Get(),
                        DETACHED_PROCESS));
  // Only the child holds the writing ends now, so each pipe ends when the child does.
  out.Write.Close();
  err.Write.Close();
  out_handle.Close();
  nul.Close();

  // Both streams are read side by side, so that neither pipe can fill and stall the child.
  TProcessResult result;
  std::thread err_reader(ReadAll, err.Read.Get(), process.Get(), &result.Err);
  if (out.Read.Get() != nullptr)
    ReadAll(out.Read.Get(), process.Get(), &result.Out);
  err_reader.join();

  DWORD code = 0;
  if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.Get(), &code))
    throw std::runtime_error("cannot wait for " + program);
  result.Status = static_cast<int>(code);
  return result;
}

}  // namespace ern::test

namespace ern::test {

namespace {

// This program's answer to a Ctrl+C that it sends its background processes: handled, nothing done.
// (A handler, not the ignoring of Ctrl+C, which the processes started after would inherit.)
BOOL WINAPI IgnoreCtrlC(DWORD event) {
  return event == CTRL_C_EVENT ? TRUE : FALSE;
}

// The console that the background processes share with this program: one of its own (a hidden
// window), where a Ctrl+C reaches them.
void OwnConsole() {
  static const bool made = [] {
    FreeConsole();
    if (AllocConsole()) {
      if (const HWND window = GetConsoleWindow())
        ShowWindow(window, SW_HIDE);
    }
    SetConsoleCtrlHandler(IgnoreCtrlC, TRUE);
    return true;
  }();
  (void)made;
}

std::wstring TempFile(const wchar_t* what) {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, what, 0, path) == 0)
    throw std::runtime_error("cannot make a temporary file");
  return path;
}

std::string Narrow(const std::wstring& wide) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
  text.pop_back();
  return text;
}

}  // namespace

std::string FileContents(const std::string& path) {
  std::string text;
  const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    text.append(buffer, got);
  CloseHandle(file);
  return text;
}

TBackgroundProcess::TBackgroundProcess(const std::string& program,
                                       const std::vector<std::string>& args) {
  OwnConsole();
  const std::wstring out_path = TempFile(L"out");
  const std::wstring err_path = TempFile(L"err");
  out_path_ = Narrow(out_path);
  err_path_ = Narrow(err_path);
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  THandle nul(CreateFileW(L"NUL", GENERIC_READ, share, &inherited, OPEN_EXISTING, 0, nullptr));
  THandle out(
      CreateFileW(out_path.c_str(), GENERIC_WRITE, share, &inherited, CREATE_ALWAYS, 0, nullptr));
  THandle err(
      CreateFileW(err_path.c_str(), GENERIC_WRITE, share, &inherited, CREATE_ALWAYS, 0, nullptr));
  if (nul.Get() == nullptr || out.Get() == nullptr || err.Get() == nullptr)
    throw std::runtime_error("cannot open the files of " + program);
  // In this program's console: a Ctrl+C there reaches it.
  process_ =
      reinterpret_cast<std::intptr_t>(Start(program, args, nul.Get(), out.Get(), err.Get(), 0));
}

TBackgroundProcess::~TBackgroundProcess() {
  const HANDLE process = reinterpret_cast<HANDLE>(process_);
  if (Wait(std::chrono::milliseconds(0)) < 0) {
    TerminateProcess(process, 99);
    WaitForSingleObject(process, 60000);
  }
  CloseHandle(process);
  DeleteFileW(Wide(out_path_).c_str());
  DeleteFileW(Wide(err_path_).c_str());
}

void TBackgroundProcess::Stop() {
  if (status_ < 0)
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

int TBackgroundProcess::Wait(std::chrono::milliseconds limit) {
  if (status_ >= 0)
    return status_;
  const HANDLE process = reinterpret_cast<HANDLE>(process_);
  if (WaitForSingleObject(process, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
    return -1;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  status_ = static_cast<int>(code);
  return status_;
}

}  // namespace ern::test
