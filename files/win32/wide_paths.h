// Names and paths of the system in the wide-character file API: every name is converted between
// Windows-1251 and UTF-16 by the code page's own table, so that what the system sees does not
// depend on the ANSI code page of the machine it runs on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/platform.h"

namespace ern::win32 {

// UTF-16 of Windows-1251 bytes. False for a zero byte and for the one byte that the code page
// leaves undefined.
bool Widen(const std::string& text, std::wstring* wide);

// UTF-16 of UTF-8 text (a command line's words, names the console shows); false where it is not
// UTF-8.
bool WidenUtf8(const std::string& utf8, std::wstring* wide);

// Windows-1251 bytes of a UTF-16 name; false where the code page cannot write it.
bool Narrow(const wchar_t* wide, std::string* text);

// The full path that Windows makes of a path; the path itself where it cannot.
std::wstring FullPath(const std::wstring& wide);

// The wide form of a path of the system. An empty path is no path (kPathNotFound), except where
// it names the working directory (empty_is_here). A path relative to a deep working directory can
// come to more than MAX_PATH in full: then the call gets the full path with the "\\?\" prefix,
// which the length limit of the plain form does not bind. Shorter paths go to Windows as they
// are. A path of more than 259 characters is kPathNotFound, one that the code page cannot widen
// kInvalidName.
WinError WidePath(const std::string& path, std::wstring* wide, bool empty_is_here = false);

// An entry of a folder as Windows lists it.
struct TWideEntry {
  std::wstring Name;
  std::uint32_t Attributes = 0;  // FILE_ATTRIBUTE_...
};

// The entries of a folder (a wide path) in the order Windows lists them, without "." and "..";
// none where it cannot be listed.
std::vector<TWideEntry> ListWide(const std::wstring& folder);

}  // namespace ern::win32
