// The Windows platform: Windows-1251 names over the wide file API whatever the ANSI code page,
// names that the code page cannot write, the sharing rule in Windows' own share modes (towards
// this process and towards other programs' opens), attributes that come from Windows, paths
// below a deep working directory, devices and pipes.
#include "files/win32/lean_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/cp1251_table.h"
#include "files/folders.h"
#include "files/line_file.h"
#include "files/texts.h"
#include "files/win32/wide_paths.h"
#include "tests/files/platform_test_support.h"
#include "tests/support/work_folder.h"

namespace ern::test {
namespace {

class Win32 : public testing::Test {
 protected:
  TWorkFolder folder_;
};

std::wstring Wide(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// Wine runs these tests here; where it differs from Windows, the test says so.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The names of a folder's entries as Windows stores them, without "." and "..".
std::vector<std::wstring> WideEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  for (const win32::TWideEntry& entry : win32::ListWide(folder))
    names.push_back(entry.Name);
  std::sort(names.begin(), names.end());
  return names;
}

void CreateWide(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(h);
}

std::vector<std::string> ListNames(std::string_view pattern, std::uint32_t accepted,
                                   WinError* start = nullptr) {
  std::vector<std::string> names;
  ListFolder listing;
  TFolderEntry e;
  const WinError first = listing.Start(pattern, accepted, &e);
  if (start != nullptr)
    *start = first;
  for (WinError code = first; !code; code = listing.Next(&e))
    names.push_back(e.Name);
  listing.End();
  std::sort(names.begin(), names.end());
  return names;
}

// --- names ----------------------------------------------------------------------------------

// Every byte of the code page's upper half that it defines names a file whose UTF-16 name is
// that byte's code point, by the code page's own table: this machine's ANSI code page (1252
// under Wine, as a rule) plays no part. The listing gives the byte back.
TEST_F(Win32, EveryDefinedByteOfTheCodePageIsItsOwnCodePointOnDisk) {
  ASSERT_TRUE(CreateFolder("d"));
  std::vector<std::wstring> expected;
  std::vector<std::string> names;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char32_t code = cp1251::kHighHalf[static_cast<std::size_t>(byte - 0x80)];
    if (code == 0)
      continue;  // 0x98, undefined
    const std::string name = std::string("n") + static_cast<char>(byte);
    LineFile f;
    f.OpenNew("d\\" + name);
    f.CloseFile();
    expected.push_back(std::wstring(L"n") + static_cast<wchar_t>(code));
    names.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  // Names that differ only in case are one file: "n" + a lower-case letter opened the file of
  // its upper-case partner. Windows folds case itself, so compare without case.
  std::vector<std::wstring> on_disk = WideEntries(L"d");
  const auto fold = [](std::vector<std::wstring> v) {
    for (auto& s : v)
      CharUpperBuffW(s.data(), static_cast<DWORD>(s.size()));
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  };
  EXPECT_EQ(fold(on_disk), fold(expected));
  // Each listed name opens its entry, and each name written opens a listed entry.
  const std::vector<std::string> listed = ListNames("d\\*.*", 0);
  EXPECT_EQ(listed.size(), on_disk.size());
  for (const std::string& name : listed)
    EXPECT_EQ(OpenReadCode("d\\" + name), 0) << U(name);
  for (const std::string& name : names)
    EXPECT_EQ(OpenReadCode("d\\" + name), 0) << U(name);
}

TEST_F(Win32, ANameBuiltFromWindows1251TextIsThatTextOnDisk) {
  ASSERT_TRUE(CreateFolder("ОТЧЕТЫ"_w));
  WriteLineFile("ОТЧЕТЫ\\Ёлка №1 їжак.rpt"_w, "x");
  EXPECT_EQ(WideEntries(L"\u041E\u0422\u0427\u0415\u0422\u042B"),
            (std::vector<std::wstring>{
                L"\u0401\u043B\u043A\u0430 \u2116\u0031 \u0457\u0436\u0430\u043A.rpt"}));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Ёлка №1 їжак.rpt"), "x\r\n");
}

TEST_F(Win32, AnEntryWhoseNameWindows1251CannotWriteIsNotListed) {
  MakeFolders("d");
  MakeFolders("only");
  CreateWide(L"d\\\u65E5\u672C.rpt");
  CreateWide(L"d\\a\U0001F600.rpt");  // a surrogate pair
  WriteBytes("d/a.rpt", "a");
  CreateWide(L"only\\\u65E5.rpt");
  ListFolder listing;
  TFolderEntry e;
  ASSERT_EQ(listing.Start("d\\*.rpt", 0, &e), 0);
  EXPECT_EQ(e.Name, "a.rpt");
  EXPECT_EQ(listing.Next(&e), 18);
  listing.End();
  // A folder whose every matching name is unwritable has no name that matches.
  WinError start{~0u};
  EXPECT_TRUE(ListNames("only\\*.rpt", 0, &start).empty());
  EXPECT_EQ(start, 2);
}

TEST_F(Win32, TheUndefinedByteNamesNothing) {
  WriteBytes("a.rpt", "a");
  LineFile f;
  f.OpenNew("a\x98.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 123);
  EXPECT_FALSE(CreateFolder("a\x98"));
  RenamePath("a.rpt", "b\x98.rpt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 123);
  f.OpenNew(std::string("a\0b", 3), TFailure::Status);
  EXPECT_EQ(IoStatus(), 123);
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"a.rpt"}));
}

TEST_F(Win32, NamesMatchWithoutRegardToCaseLatinAndCyrillic) {
  WriteBytes("отчеты/x.rpt", "abc");
  EXPECT_EQ(OpenReadCode("ОТЧЕТЫ\\X.RPT"_w), 0);
  LineFile f;
  f.OpenNew("Отчеты\\Новый.RPT"_w);
  f.CloseFile();
  f.OpenNew("ОТЧЕТЫ\\НОВЫЙ.rpt"_w);
  f.WriteLine("1");
  f.CloseFile();
  EXPECT_EQ(Entries("отчеты"), (std::vector<std::string>{"x.rpt", "Новый.RPT"}));
  EXPECT_EQ(ReadBytes("отчеты/Новый.RPT"), "1\r\n");
}

// --- codes ----------------------------------------------------------------------------------

TEST_F(Win32, MissingPathsFoldersAndEmptyPaths) {
  MakeFolders("d");
  WriteBytes("f", "x");
  TPlatform& p = NativePlatform();
  std::uint32_t a = 0;
  EXPECT_EQ(OpenReadCode("d\\missing.txt"), 2);
  EXPECT_EQ(OpenReadCode("missing\\a.txt"), 3);
  EXPECT_EQ(OpenReadCode("f\\a.txt"), 3);
  EXPECT_EQ(OpenReadCode(""), 3);
  EXPECT_EQ(OpenReadCode("d"), 5);  // a folder is no file
  EXPECT_EQ(p.Attributes("", &a), 3u);
  EXPECT_EQ(p.Attributes("missing", &a), 2u);
  EXPECT_EQ(p.Attributes("missing\\x", &a), 3u);
  EXPECT_EQ(p.MakeFolder(""), 3u);
  EXPECT_EQ(p.MakeFolder("D"), 183u);
  EXPECT_EQ(p.MakeFolder("F"), 183u);
  EXPECT_EQ(p.MakeFolder("x\\y"), 3u);
  EXPECT_EQ(p.FlushFolder(""), 0u);
  EXPECT_EQ(p.FlushFolder("d\\"), 0u);
  EXPECT_EQ(p.FlushFolder("missing"), 3u);
  EXPECT_EQ(p.FlushFolder("f"), 3u);
  EXPECT_EQ(p.Remove("d"), 5u);
  EXPECT_EQ(p.Remove("missing"), 2u);
  TPlatform::FindHandle h = 0;
  TFolderEntry e;
  EXPECT_EQ(p.FindFirst("", &h, &e), 2u);
  EXPECT_EQ(p.FindFirst("d\\", &h, &e), 2u);
  EXPECT_EQ(p.FindFirst("d\\*.zzz", &h, &e), 2u);
  EXPECT_EQ(p.FindFirst("missing\\*.*", &h, &e), 3u);
}

// The working directory of a test lies in the temporary folder, so a relative path of 259
// characters comes to well over MAX_PATH in full; it still names its file as any shorter one.
TEST_F(Win32, APathOf259CharactersBelowTheWorkingDirectoryWorksAnd260IsRefused) {
  const std::string a(100, 'a');
  const std::string b(100, 'b');
  ASSERT_TRUE(CreateFolder(a));
  ASSERT_TRUE(CreateFolder(a + "\\" + b));
  ASSERT_GT(std::filesystem::current_path().wstring().size() + 1 + 259, std::size_t{MAX_PATH});
  const std::string folders = a + "\\" + b + "\\";
  const std::string p259 = folders + std::string(57, 'c');
  const std::string moved = folders + std::string(57, 'd');
  ASSERT_EQ(p259.size(), 259u);
  LineFile f;
  f.OpenNew(p259);
  f.WriteLine("deep");
  f.CloseFile();
  EXPECT_TRUE(FolderExists(folders));
  EXPECT_EQ(ListNames(folders + "*.*", 0), (std::vector<std::string>{std::string(57, 'c')}));
  RenamePath(p259, moved);
  f.OpenRead(moved);
  EXPECT_EQ(f.ReadLine(), "deep");
  f.CloseFile();
  f.OpenNew(folders + std::string(58, 'c'), TFailure::Status);
  EXPECT_EQ(IoStatus(), 3);
  EXPECT_EQ(ListNames(folders + "*.*", 0), (std::vector<std::string>{std::string(57, 'd')}));
  EXPECT_EQ(NativePlatform().Remove(moved), 0u);
}

// --- sharing --------------------------------------------------------------------------------

TEST_F(Win32, EveryPairOfOpensAsTheSharingRuleSays) {
  WriteBytes("x.txt", "x");
  constexpr TFileAccess kAll[] = {TFileAccess::Read, TFileAccess::Write, TFileAccess::ReadWrite,
                                  TFileAccess::Inspect};
  const char* const kNames[] = {"Read", "Write", "ReadWrite", "Inspect"};
  // expected[first][second]: readers share with readers, a writer with nobody, Inspect takes no
  // part either way.
  constexpr WinError k32 = winerr::kSharingViolation;
  constexpr WinError k0 = winerr::kSuccess;
  constexpr WinError kExpected[4][4] = {
      {k0, k32, k32, k0},
      {k32, k32, k32, k0},
      {k32, k32, k32, k0},
      {k0, k0, k0, k0},
  };
  TPlatform& p = NativePlatform();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      TPlatform::Handle first = 0;
      ASSERT_EQ(p.Open("x.txt", kAll[i], TFileCreation::OpenExisting, &first), 0u);
      TPlatform::Handle second = 0;
      const WinError code = p.Open("X.TXT", kAll[j], TFileCreation::OpenExisting, &second);
      EXPECT_EQ(code, kExpected[i][j]) << kNames[i] << " then " << kNames[j];
      if (code == 0)
        p.Close(second);
      p.Close(first);
    }
  }
}

// Other programs open with share modes of their own. One that reads and lets others write (as a
// viewer does) reads a file that a LineFile writes; one that wants to write is refused while a
// LineFile holds the file in any way; one that shares nothing holds off every open and the move.
TEST_F(Win32, OtherProgramsOpensMeetTheSharingRule) {
  MakeFolders("old");
  LineFile writer;
  writer.OpenNew("x.txt");
  writer.WriteLine("kept");
  writer.Flush();
  const HANDLE viewer = CreateFileW(L"x.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  char buf[16];
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(viewer, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "kept\r\n");
  CloseHandle(viewer);
  for (const DWORD share : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}, DWORD{0}}) {
    const HANDLE other =
        CreateFileW(L"x.txt", GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
  }
  writer.CloseFile();

  LineFile reader;
  reader.OpenRead("x.txt");
  const HANDLE other_writer =
      CreateFileW(L"x.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other_writer, INVALID_HANDLE_VALUE);
  reader.CloseFile();

  const HANDLE exclusive =
      CreateFileW(L"x.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenReadCode("x.txt"), 32);
  LineFile f;
  EXPECT_EQ(OpenAppendCode(f, "x.txt"), 32);
  EXPECT_EQ(OpenNewCode(f, "x.txt"), 32);
  RenamePath("x.txt", "old\\x.txt", TFailure::Status);
  EXPECT_EQ(IoStatus(), 32);
  CloseHandle(exclusive);
  EXPECT_EQ(ReadBytes("x.txt"), "kept\r\n");
  RenamePath("x.txt", "old\\x.txt");
  EXPECT_EQ(ReadBytes("old/x.txt"), "kept\r\n");
}

// --- moving ---------------------------------------------------------------------------------

TEST_F(Win32, MoveNeverReplacesAndAChangeOfCaseIsNoOtherEntry) {
  WriteBytes("a.rpt", "a");
  WriteBytes("old/b.rpt", "b");
  WriteBytes("old/Отчет.rpt", "c");
  for (const char* to :
       {"old\\b.rpt", "OLD\\B.RPT", "old\\ОТЧЕТ.RPT", "old\\отчет.rpt", "old", "a.rpt"}) {
    RenamePath("a.rpt", W(to), TFailure::Status);
    EXPECT_EQ(IoStatus(), 183) << to;
  }
  EXPECT_EQ(ReadBytes("a.rpt"), "a");
  EXPECT_EQ(ReadBytes("old/b.rpt"), "b");
  EXPECT_EQ(ReadBytes("old/Отчет.rpt"), "c");
  RenamePath("a.rpt", "A.RPT");
  // Windows gives the file the new spelling; Wine keeps the old one on its disk.
  if (!UnderWine()) {
    EXPECT_EQ(WideEntries(L"."), (std::vector<std::wstring>{L"A.RPT", L"old"}));
  }
  EXPECT_EQ(ReadBytes("a.rpt"), "a");
}

TEST_F(Win32, MoveOfAReadOnlyFileKeepsItReadOnly) {
  WriteBytes("a.rpt", "a");
  ASSERT_TRUE(SetFileAttributesW(L"a.rpt", FILE_ATTRIBUTE_READONLY));
  MakeFolders("old");
  RenamePath("a.rpt", "old\\a.rpt");
  std::uint32_t a = 0;
  ASSERT_EQ(NativePlatform().Attributes("old\\a.rpt", &a), 0u);
  EXPECT_NE(a & attr::kReadOnly, 0u);
  // Windows refuses writing to it. Wine keeps the attribute as the file's write permission,
  // which a test run as root (as it is here) passes by.
  if (!UnderWine()) {
    LineFile f;
    f.OpenAppend("old\\a.rpt", TFailure::Status);
    EXPECT_EQ(IoStatus(), 5);
  }
}

// --- attributes -----------------------------------------------------------------------------

// Hidden and system entries are what Windows marks so, whatever their names.
TEST_F(Win32, AttributesComeFromWindows) {
  const struct {
    const char* name;
    DWORD set;
    bool folder;
    std::uint32_t listed_with_0;  // 1 where ListFolder with accepted 0 gives it
  } kCases[] = {
      {"plain.rpt", FILE_ATTRIBUTE_ARCHIVE, false, 1},
      {"ro.rpt", FILE_ATTRIBUTE_READONLY, false, 1},
      {"hidden.rpt", FILE_ATTRIBUTE_HIDDEN, false, 0},
      {"system.rpt", FILE_ATTRIBUTE_SYSTEM, false, 0},
      {"folder.rpt", 0, true, 0},
      {"hfolder.rpt", FILE_ATTRIBUTE_HIDDEN, true, 0},
  };
  std::vector<std::string> expected_files;
  for (const auto& c : kCases) {
    if (c.folder) {
      MakeFolders(c.name);
    } else {
      WriteBytes(c.name, "x");
    }
    const std::wstring wide = Wide(c.name);
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), GetFileAttributesW(wide.c_str()) | c.set));
    std::uint32_t a = 0;
    ASSERT_EQ(NativePlatform().Attributes(c.name, &a), 0u) << c.name;
    EXPECT_EQ(a, GetFileAttributesW(wide.c_str())) << c.name;
    EXPECT_EQ((a & attr::kFolder) != 0, c.folder) << c.name;
    EXPECT_EQ((a & c.set), c.set) << c.name;
    if (c.listed_with_0 != 0)
      expected_files.push_back(c.name);
  }
  std::sort(expected_files.begin(), expected_files.end());
  EXPECT_EQ(ListNames("*.rpt", 0), expected_files);
  EXPECT_EQ(ListNames("*.rpt", attr::kHidden | attr::kSystem | attr::kFolder).size(),
            std::size(kCases));
  for (const auto& c : kCases) {
    const std::wstring wide = Wide(c.name);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// --- devices and pipes ----------------------------------------------------------------------

TEST_F(Win32, TheNullDeviceIsACharacterDevice) {
  TPlatform& p = NativePlatform();
  TPlatform::Handle h = 0;
  ASSERT_EQ(p.Open("NUL", TFileAccess::Write, TFileCreation::OpenExisting, &h), 0u);
  TFileKind kind = TFileKind::Unknown;
  EXPECT_EQ(p.Kind(h, &kind), 0u);
  EXPECT_EQ(kind, TFileKind::CharDevice);
  EXPECT_EQ(p.Write(h, "abc", 3), 0u);
  EXPECT_EQ(p.Flush(h), 0u);
  EXPECT_EQ(p.Close(h), 0u);
  LineFile f;
  f.OpenNew("nul");
  f.WriteLine("to nowhere");
  f.CloseFile();
  EXPECT_TRUE(Entries(".").empty());
}

// A pipe whose writer has gone is at its end: the lines before come whole, then AtEnd, and no
// code is left pending.
TEST_F(Win32, APipeIsReadToItsEndWhenTheWriterHasGone) {
  const std::wstring name = L"\\\\.\\pipe\\ern-test-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::thread writer([server] {
    ConnectNamedPipe(server, nullptr);
    DWORD written = 0;
    WriteFile(server, "a\r\nb", 4, &written, nullptr);
    FlushFileBuffers(server);  // until the reader has taken every byte
    CloseHandle(server);
  });
  const std::string path(name.begin(), name.end());  // plain ASCII
  LineFile f;
  f.OpenRead(path);
  std::vector<std::string> lines;
  while (!f.AtEnd())
    lines.push_back(f.ReadLine());
  f.CloseFile();
  writer.join();
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(IoStatus(), 0);
}

}  // namespace
}  // namespace ern::test
