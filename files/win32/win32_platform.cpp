// The platform on Windows: the wide-character file API, with every name converted between
// Windows-1251 and UTF-16 (wide_paths.h). Error numbers are Windows' own and pass through
// unchanged.
#include "files/win32/lean_windows.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "files/platform.h"
#include "files/win32/wide_paths.h"

namespace ern {

namespace {

using win32::FullPath;
using win32::Narrow;
using win32::WidePath;

HANDLE AsHandle(TPlatform::Handle h) {
  return reinterpret_cast<HANDLE>(h);
}

WinError LastError() {
  const DWORD error = GetLastError();
  // A failed call always sets its error; should one not, the failure must not read as success.
  return error != ERROR_SUCCESS ? WinError(error) : winerr::kGenFailure;
}

// What a call that returns whether it succeeded gives back.
WinError Outcome(BOOL succeeded) {
  return succeeded ? winerr::kSuccess : LastError();
}

// Which file a handle holds, its size and the time of its last write.
WinError FactsOf(HANDLE file, TFileFacts* facts, bool* folder) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info))
    return LastError();
  facts->Identity.Volume = info.dwVolumeSerialNumber;
  facts->Identity.Index =
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts->Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts->Modified = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  *folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return winerr::kSuccess;
}

// The first entry of a search from data on that the code page can name, or the search's code.
WinError NextNamed(HANDLE search, WIN32_FIND_DATAW* data, bool have_data, TFolderEntry* entry) {
  for (;;) {
    if (!have_data && !FindNextFileW(search, data))
      return LastError();
    have_data = false;
    if (Narrow(data->cFileName, &entry->Name)) {
      entry->Attributes = data->dwFileAttributes;
      return winerr::kSuccess;
    }
  }
}

class Win32Platform final : public TPlatform {
 public:
  // Sharing: every open lets others read (FILE_SHARE_READ) and none lets others write, so a Read
  // open meets a holder with write access with kSharingViolation (its own share mode refuses that
  // holder's writing), and an open with write access meets any Read or write holder with it (their
  // share modes refuse it writing). An Inspect open shares everything and so conflicts with
  // nobody; it can read a file held for writing because every writer shares reading.
  WinError Open(const std::string& path, TFileAccess access, TFileCreation creation,
                Handle* out) override {
    std::wstring wide;
    if (const WinError error = WidePath(path, &wide))
      return error;
    DWORD desired = GENERIC_READ;
    DWORD share = FILE_SHARE_READ;
    switch (access) {
      case TFileAccess::Read:
        break;
      case TFileAccess::Write:
        desired = GENERIC_WRITE;
        break;
      case TFileAccess::ReadWrite:
        desired = GENERIC_READ | GENERIC_WRITE;
        break;
      case TFileAccess::Inspect:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        break;
      case TFileAccess::Hold:
        // Others may read it and take its name away, never write it; the run moves it by this
        // handle, which needs the right to delete.
        desired = GENERIC_READ | DELETE;
        share = FILE_SHARE_READ | FILE_SHARE_DELETE;
        break;
    }
    const DWORD disposition = creation == TFileCreation::OpenAlways ? OPEN_ALWAYS : OPEN_EXISTING;
    const HANDLE h = CreateFileW(wide.c_str(), desired, share, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      return LastError();
    // A device or a pipe is no report: nothing is read from it.
    if (access == TFileAccess::Hold && GetFileType(h) != FILE_TYPE_DISK) {
      CloseHandle(h);
      return winerr::kBadFileType;
    }
    *out = reinterpret_cast<Handle>(h);
    return winerr::kSuccess;
  }

  WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) override {
    DWORD read = 0;
    *got = 0;
    if (!ReadFile(AsHandle(h), buf, size, &read, nullptr)) {
      // A pipe whose writer has gone is at its end, as a file is where ReadFile gives 0 bytes.
      if (GetLastError() == ERROR_BROKEN_PIPE)
        return winerr::kSuccess;
      return LastError();
    }
    *got = read;
    return winerr::kSuccess;
  }

  WinError Write(Handle h, const char* buf, std::uint32_t size) override {
    DWORD written = 0;
    if (!WriteFile(AsHandle(h), buf, size, &written, nullptr))
      return LastError();
    return written == size ? winerr::kSuccess : winerr::kDiskFull;
  }

  WinError Size(Handle h, std::uint64_t* size) override {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(AsHandle(h), &value))
      return LastError();
    *size = static_cast<std::uint64_t>(value.QuadPart);
    return winerr::kSuccess;
  }

  WinError Seek(Handle h, std::uint64_t position) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    return Outcome(SetFilePointerEx(AsHandle(h), to, nullptr, FILE_BEGIN));
  }

  WinError Truncate(Handle h) override { return Outcome(SetEndOfFile(AsHandle(h))); }

  WinError Kind(Handle h, TFileKind* kind) override {
    SetLastError(ERROR_SUCCESS);
    switch (GetFileType(AsHandle(h))) {
      case FILE_TYPE_DISK:
        *kind = TFileKind::Disk;
        return winerr::kSuccess;
      case FILE_TYPE_CHAR:
        *kind = TFileKind::CharDevice;
        return winerr::kSuccess;
      case FILE_TYPE_PIPE:
        *kind = TFileKind::Pipe;
        return winerr::kSuccess;
      default:
        if (GetLastError() != ERROR_SUCCESS)
          return WinError(GetLastError());
        *kind = TFileKind::Unknown;
        return winerr::kSuccess;
    }
  }

  // A character device has nothing to make durable, and FlushFileBuffers refuses a console.
  WinError Flush(Handle h) override {
    if (GetFileType(AsHandle(h)) == FILE_TYPE_CHAR)
      return winerr::kSuccess;
    return Outcome(FlushFileBuffers(AsHandle(h)));
  }

  WinError Close(Handle h) override { return Outcome(CloseHandle(AsHandle(h))); }

  // MoveFileW without MOVEFILE_REPLACE_EXISTING never replaces anything (kAlreadyExists); it
  // renames a file onto its own name in another case, which replaces nothing either. A move onto
  // the very same spelling is no rename at all, and the entry at the new path exists:
  // kAlreadyExists, as anywhere else.
  WinError Move(const std::string& from, const std::string& to) override {
    std::wstring wide_from;
    std::wstring wide_to;
    if (const WinError error = WidePath(from, &wide_from))
      return error;
    if (const WinError error = WidePath(to, &wide_to))
      return error;
    const std::wstring full_from = FullPath(wide_from);
    const std::wstring full_to = FullPath(wide_to);
    if (full_from == full_to) {
      if (GetFileAttributesW(wide_from.c_str()) == INVALID_FILE_ATTRIBUTES)
        return LastError();
      return winerr::kAlreadyExists;
    }
    if (!MoveFileW(wide_from.c_str(), wide_to.c_str()))
      return LastError();
    // Two names of one file (hard links): Wine renames as POSIX does, which does nothing and
    // reports success. The old name still stands, so nothing moved, and the new path existed.
    if (CompareStringOrdinal(full_from.c_str(), -1, full_to.c_str(), -1, TRUE) != CSTR_EQUAL &&
        GetFileAttributesW(wide_from.c_str()) != INVALID_FILE_ATTRIBUTES)
      return winerr::kAlreadyExists;
    return winerr::kSuccess;
  }

  WinError Remove(const std::string& path) override {
    std::wstring wide;
    if (const WinError error = WidePath(path, &wide))
      return error;
    return Outcome(DeleteFileW(wide.c_str()));
  }

  WinError Attributes(const std::string& path, std::uint32_t* attributes) override {
    std::wstring wide;
    if (const WinError error = WidePath(path, &wide))
      return error;
    const DWORD value = GetFileAttributesW(wide.c_str());
    if (value == INVALID_FILE_ATTRIBUTES)
      return LastError();
    *attributes = value;
    return winerr::kSuccess;
  }

  // An open without access rights shares everything, so it meets no holder of the file.
  WinError Identify(const std::string& path, TFileFacts* facts) override {
    std::wstring wide;
    if (const WinError error = WidePath(path, &wide))
      return error;
    const HANDLE file =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return LastError();
    bool folder = false;
    WinError result = FactsOf(file, facts, &folder);
    if (result == winerr::kSuccess && folder)
      result = winerr::kAccessDenied;
    CloseHandle(file);
    return result;
  }

  // Nobody can write a held file (its share mode refuses every writer); what can happen to it is
  // that its name is taken away, or that it is deleted, which waits for the handle to close.
  WinError CheckHeld(Handle h, const std::string& path) override {
    TFileFacts held;
    bool folder = false;
    if (const WinError e = FactsOf(AsHandle(h), &held, &folder))
      return e;
    FILE_STANDARD_INFO standard{};
    if (GetFileInformationByHandleEx(AsHandle(h), FileStandardInfo, &standard, sizeof standard) &&
        standard.DeletePending)
      return winerr::kFileInvalid;
    TFileFacts named;
    const WinError e = Identify(path, &named);
    if (e == winerr::kFileNotFound || e == winerr::kPathNotFound)
      return winerr::kFileInvalid;
    if (e != winerr::kSuccess)
      return e;
    return named.Identity == held.Identity ? winerr::kSuccess : winerr::kFileInvalid;
  }

  // By the handle: the very file that was read goes, wherever its name is, and never replaces
  // anything.
  WinError MoveHeld(Handle h, const std::string& from, const std::string& to) override {
    if (const WinError e = CheckHeld(h, from))
      return e;
    std::wstring wide_to;
    if (const WinError error = WidePath(to, &wide_to))
      return error;
    const std::wstring full_to = FullPath(wide_to);
    const std::size_t name_bytes = full_to.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) + name_bytes +
                                      sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name_bytes);
    std::memcpy(info->FileName, full_to.c_str(), name_bytes + sizeof(wchar_t));
    if (!SetFileInformationByHandle(AsHandle(h), FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size()))) {
      const WinError error = LastError();
      // A file whose deletion waits for the handle to close has no name to move.
      return error == winerr::kAccessDenied ? winerr::kFileInvalid : error;
    }
    // Two names of one file (hard links): Wine renames as POSIX does, which does nothing and
    // reports success. The old name still stands, so nothing moved, and the new path existed.
    if (TFileFacts still; Identify(from, &still) == winerr::kSuccess) {
      TFileFacts held;
      bool folder = false;
      if (FactsOf(AsHandle(h), &held, &folder) == winerr::kSuccess &&
          still.Identity == held.Identity)
        return winerr::kAlreadyExists;
    }
    return winerr::kSuccess;
  }

  WinError MakeFolder(const std::string& path) override {
    std::wstring wide;
    if (const WinError error = WidePath(path, &wide))
      return error;
    return Outcome(CreateDirectoryW(wide.c_str(), nullptr));
  }

  // The file system of Windows keeps the entries of a folder in its own journal: a created,
  // renamed or removed name is durable without a flush of the folder, and Windows offers none
  // for a folder opened without write access. What is left is to report a missing folder.
  WinError FlushFolder(const std::string& path) override {
    std::wstring wide;
    if (const WinError error = WidePath(path, &wide, true))
      return error;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const WinError error = LastError();
      return error == winerr::kFileNotFound ? winerr::kPathNotFound : error;  // no such folder
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? winerr::kSuccess : winerr::kPathNotFound;
  }

  // Windows has no flush of a whole volume for a program without administrator rights: file by
  // file. Each closed file is opened for writing (as FlushFileBuffers needs) sharing everything,
  // so that only a holder who refuses writing meets a conflict.
  WinError FlushFiles(const std::vector<Handle>& open,
                      const std::vector<std::string>& closed) override {
    for (const Handle h : open) {
      if (const WinError e = Flush(h))
        return e;
    }
    for (const std::string& path : closed) {
      std::wstring wide;
      if (const WinError error = WidePath(path, &wide))
        return error;
      const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        const WinError error = LastError();
        if (error == winerr::kFileNotFound || error == winerr::kPathNotFound)
          continue;
        return error;
      }
      const WinError flushed = FlushFileBuffers(file) ? winerr::kSuccess : LastError();
      CloseHandle(file);
      if (flushed != winerr::kSuccess)
        return flushed;
    }
    return winerr::kSuccess;
  }

  // Windows matches the pattern itself (also against short 8.3 names, where the volume keeps
  // them) and gives "." and ".." and the hidden and system bits of its own. An entry whose name
  // the code page cannot write is passed over; where that leaves nothing, no name matched.
  WinError FindFirst(const std::string& pattern, FindHandle* h, TFolderEntry* first) override {
    if (pattern.empty())
      return winerr::kFileNotFound;  // the working directory, but no name to match
    std::wstring wide;
    if (const WinError error = WidePath(pattern, &wide))
      return error;
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW(wide.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
      return LastError();
    const WinError error = NextNamed(search, &data, true, first);
    if (error != winerr::kSuccess) {
      FindClose(search);
      return error == winerr::kNoMoreFiles ? winerr::kFileNotFound : error;
    }
    *h = reinterpret_cast<FindHandle>(search);
    return winerr::kSuccess;
  }

  WinError FindNext(FindHandle h, TFolderEntry* next) override {
    WIN32_FIND_DATAW data;
    return NextNamed(reinterpret_cast<HANDLE>(h), &data, false, next);
  }

  void FindEnd(FindHandle h) override { FindClose(reinterpret_cast<HANDLE>(h)); }

  WinError Hide(const std::string& path) override {
    std::wstring wide;
    if (const WinError error = WidePath(path, &wide))
      return error;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
      return LastError();
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0)
      return winerr::kSuccess;
    return Outcome(SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN));
  }

  // An open that shares nothing: every other open of the file fails with kSharingViolation while it
  // is held. Windows removes the file when its last handle closes, also when the process ends
  // without closing it. A file whose removal is still under way refuses opens with kAccessDenied
  // for a moment.
  WinError TakeLock(const std::string& path, Handle* out) override {
    std::wstring wide;
    if (const WinError error = WidePath(path, &wide))
      return error;
    for (int attempt = 0;; ++attempt) {
      const HANDLE h =
          CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        *out = reinterpret_cast<Handle>(h);
        return winerr::kSuccess;
      }
      const WinError error = LastError();
      if (error != winerr::kAccessDenied || attempt == 20)
        return error;
      Sleep(1);
    }
  }

  // Windows' own limit of handles is in the millions.
  std::size_t MostOpenFiles() override { return 16384; }

  WinError ReleaseLock(const std::string& /*path*/, Handle h) override {
    return Outcome(CloseHandle(AsHandle(h)));
  }
};

}  // namespace

TPlatform& NativePlatform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace ern
