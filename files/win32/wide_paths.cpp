/*
 * Converts names between the program's one-byte strings and the wide strings Windows takes, and
 * lists folders. WidePath carries a path through the steps: it checks the length, widens with
 * Widen, then measures the result of FullPath to choose the plain or the prefixed form. Narrow
 * goes the other way, character by character. No state is kept between calls, but full paths
 * depend on the current working directory.
 */
#include "files/win32/wide_paths.h"

#include "files/win32/lean_windows.h"

#include "files/cp1251_table.h"

namespace ern::win32 {

namespace {

// MAX_PATH (260) less the terminating zero, compared with the narrow path before widening.
constexpr std::size_t kMaxPathChars = 259;

// The longest full path that every call of the platform takes without the "\\?\" prefix:
// CreateDirectoryW keeps room for an 8.3 name below MAX_PATH.
constexpr std::size_t kPlainFullPathLimit = MAX_PATH - 12;

}  // namespace

bool WidenUtf8(const std::string& utf8, std::wstring* wide) {
  wide->clear();
  // MultiByteToWideChar reports a length of zero as a failure, so empty text, which is valid, is
  // answered first.
  if (utf8.empty())
    return true;
  const int size = static_cast<int>(utf8.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length == 0)
    return false;
  wide->resize(static_cast<std::size_t>(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide->data(),
                             length) == length;
}

bool Widen(const std::string& text, std::wstring* wide) {
  wide->clear();
  wide->reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Byte 0xC0 reads kHighHalf[0x40]. Code 0 stands for both refused cases, leaving wide partly
    // filled.
    const char32_t code = byte < 0x80 ? byte : cp1251::kHighHalf[byte - 0x80];
    if (code == 0)
      return false;
    wide->push_back(static_cast<wchar_t>(code));
  }
  return true;
}

bool Narrow(const wchar_t* wide, std::string* text) {
  text->clear();
  for (; *wide != L'\0'; ++wide) {
    const int byte = cp1251::ByteOf(static_cast<char32_t>(*wide));
    if (byte < 0)
      return false;
    text->push_back(static_cast<char>(byte));
  }
  return true;
}

std::wstring FullPath(const std::wstring& wide) {
  // Without a buffer the count includes the terminator, on success it does not: "C:\a" needs 5,
  // then gives 4.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0)
    return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed)
    return wide;
  full.resize(length);
  return full;
}

WinError WidePath(const std::string& path, std::wstring* wide, bool empty_is_here) {
  if (path.size() > kMaxPathChars)
    return winerr::kPathNotFound;
  if (path.empty()) {
    if (!empty_is_here)
      return winerr::kPathNotFound;
    *wide = L".";
    return winerr::kSuccess;
  }
  if (!Widen(path, wide))
    return winerr::kInvalidName;
  // The full length decides: "a.txt" in a 250-character folder comes to 256, above 248.
  const std::wstring full = FullPath(*wide);
  if (full.size() <= kPlainFullPathLimit)
    return winerr::kSuccess;
  // The prefix turns off Windows' own path parsing, so it goes only before a resolved path.
  // "\\srv\dir" becomes "\\?\UNC\srv\dir"; paths already starting with "\\?\" or "\\.\" stay as
  // widened.
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
    *wide = L"\\\\?\\" + full;
  } else if (full.rfind(L"\\\\", 0) == 0 && full.rfind(L"\\\\?\\", 0) != 0 &&
             full.rfind(L"\\\\.\\", 0) != 0) {
    *wide = L"\\\\?\\UNC\\" + full.substr(2);
  }
  return winerr::kSuccess;
}

std::vector<TWideEntry> ListWide(const std::wstring& folder) {
  std::vector<TWideEntry> entries;
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE)
    return entries;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..")
      entries.push_back({name, static_cast<std::uint32_t>(data.dwFileAttributes)});
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return entries;
}

}  // namespace ern::win32
