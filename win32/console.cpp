#include "win32/console.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "ui/window_texts.h"
#include "win32/owned.h"
#include "win32/wide_text.h"

namespace ern::win32 {

namespace {

std::wstring FromUtf8(std::string_view text) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string ToUtf8(std::wstring_view wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

// A console takes the text as UTF-16 (its own code page may be any); a file or a pipe gets the
// UTF-8 bytes, as ern-batch writes them.
void WriteTo(HANDLE stream, std::string_view utf8_text) {
  DWORD mode = 0;
  DWORD written = 0;
  if (GetFileType(stream) == FILE_TYPE_CHAR && GetConsoleMode(stream, &mode)) {
    const std::wstring wide = FromUtf8(utf8_text);
    WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(stream, utf8_text.data(), static_cast<DWORD>(utf8_text.size()), &written, nullptr);
  }
}

// The console that the program is attached to; false where it cannot be opened for writing.
bool WriteToAttachedConsole(std::string_view utf8_text) {
  const HANDLE opened =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (opened == INVALID_HANDLE_VALUE)
    return false;
  const TOwnedHandle console(opened);
  // The prompt has come back already: the text starts on a line of its own.
  WriteTo(console.get(), "\n");
  WriteTo(console.get(), utf8_text);
  return true;
}

}  // namespace

void TWindowsConsole::Print(std::string_view utf8_text, bool error) {
  const HANDLE stream = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (stream != nullptr && stream != INVALID_HANDLE_VALUE &&
      GetFileType(stream) != FILE_TYPE_UNKNOWN) {
    WriteTo(stream, utf8_text);
    return;
  }
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    const bool written = WriteToAttachedConsole(utf8_text);
    FreeConsole();
    if (written)
      return;
  }
  const std::wstring text = FromUtf8(utf8_text);
  const std::wstring caption = WideText(ui::kTitle);
  MessageBoxW(nullptr, text.c_str(), caption.c_str(),
              MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | (error ? MB_ICONSTOP : MB_ICONINFORMATION));
}

std::vector<std::string> CommandLineArguments(const wchar_t* command_line) {
  std::vector<std::string> args;
  int count = 0;
  const TLocalMemory<wchar_t*> wide(CommandLineToArgvW(command_line, &count));
  if (!wide)
    return args;
  for (int i = 1; i < count; ++i) {
    std::wstring arg(wide.get()[i]);
    if (arg.size() > 1 && arg.back() == L'"')
      arg.back() = L'\\';
    args.push_back(ToUtf8(arg));
  }
  return args;
}

}  // namespace ern::win32
