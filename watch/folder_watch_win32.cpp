// The folder watch on Windows: ReadDirectoryChangesW on the working folder, each of its folders
// (passports), "ОТЧЕТЫ" and "ОТЧЕТЫ\Старые", one request per folder (each folder for itself:
// Wine, where the tests run, tells nothing of a folder below one watched with its subtree). The
// requests complete as APCs during the one alertable wait, which also waits for the stop's event.
// "ОТЧЕТЫ\Новые", where a run writes its outputs, is not watched.
#include <windows.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/cp1251.h"
#include "files/io_error.h"
#include "files/texts.h"
#include "files/win32/wide_paths.h"
#include "watch/folder_watch.h"
#include "watch/stop_request.h"

namespace ern::watch {

namespace {

enum class TKind { Root, Exchange, Reports, Archive };

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                          FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY;
// The most a network folder takes in one request.
constexpr DWORD kBufferBytes = 64 * 1024;

class TDirectoryWatch;

// One watched folder with its request under way.
struct TFolder {
  OVERLAPPED Overlapped{};  // first: the completion routine finds the folder by it
  TDirectoryWatch* Owner = nullptr;
  std::wstring Path;
  TKind Kind = TKind::Root;
  HANDLE Handle = INVALID_HANDLE_VALUE;
  std::vector<DWORD> Buffer;  // DWORD-aligned, as ReadDirectoryChangesW wants it
  bool Pending = false;       // a request is under way: the folder lives until it completes
  bool Retired = false;       // let go: no further request
};

// The Windows-1251 form of a name the system gave; nullopt where the code page cannot write it.
std::optional<std::string> SystemName(const wchar_t* name, std::size_t length) {
  const std::wstring wide(name, length);
  std::string narrow;
  if (!win32::Narrow(wide.c_str(), &narrow))
    return std::nullopt;
  return narrow;
}

bool Named(const std::optional<std::string>& name, std::string_view cp1251_name) {
  return name && cp1251::EqualNoCase(*name, cp1251_name);
}

// The folders within folder, hidden and system ones left out: their wide names.
std::vector<std::wstring> SubFolders(const std::wstring& folder) {
  std::vector<std::wstring> names;
  for (const win32::TWideEntry& entry : win32::ListWide(folder)) {
    if ((entry.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (entry.Attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0)
      names.push_back(entry.Name);
  }
  return names;
}

class TDirectoryWatch : public TFolderWatch {
 public:
  explicit TDirectoryWatch(TStopRequest& stop) : stop_(stop) { Arm(); }

  ~TDirectoryWatch() override {
    for (const auto& folder : folders_)
      Retire(*folder);
    // A cancelled request still completes (as an APC): the folder must outlive it.
    for (int i = 0; i < 200 && std::any_of(folders_.begin(), folders_.end(),
                                           [](const auto& f) { return f->Pending; });
         ++i)
      SleepEx(50, TRUE);
  }
  TDirectoryWatch(const TDirectoryWatch&) = delete;
  TDirectoryWatch& operator=(const TDirectoryWatch&) = delete;

  TWake Wait(std::chrono::milliseconds timeout, TFolderChanges* changes) override {
    if (stop_.Requested())
      return TWake::Stop;
    const long long ms = std::min<long long>(timeout.count(), 24LL * 3600 * 1000);
    const DWORD woke = WaitForSingleObjectEx(reinterpret_cast<HANDLE>(stop_.WaitHandle()),
                                             static_cast<DWORD>(ms), TRUE);
    if (stop_.Requested())
      return TWake::Stop;
    if (woke != WAIT_IO_COMPLETION)
      return TWake::Deadline;
    changes->Merge(told_);
    told_ = {};
    if (rearm_) {
      rearm_ = false;
      Arm();
      changes->Lost = true;  // names may have come into a folder before its request did
    }
    std::erase_if(folders_, [](const auto& f) { return f->Retired && !f->Pending; });
    return TWake::Changes;
  }

  bool StopRequested() override { return stop_.Requested(); }

  std::string TakeProblem() override { return problem_.Take(); }

 private:
  // Watches the folders as they are now; a folder that went (or was renamed) is let go.
  void Arm() {
    std::vector<std::pair<std::wstring, TKind>> wanted{{L".", TKind::Root}};
    for (const std::wstring& name : SubFolders(L".")) {
      const std::optional<std::string> system = SystemName(name.data(), name.size());
      if (!Named(system, "ОТЧЕТЫ"_w)) {
        wanted.emplace_back(name, TKind::Exchange);
        continue;
      }
      wanted.emplace_back(name, TKind::Reports);
      for (const std::wstring& inner : SubFolders(name)) {
        if (Named(SystemName(inner.data(), inner.size()), "Старые"_w))
          wanted.emplace_back(name + L"\\" + inner, TKind::Archive);
      }
    }
    for (const auto& folder : folders_) {
      const bool still = std::any_of(wanted.begin(), wanted.end(), [&](const auto& w) {
        return w.first == folder->Path && w.second == folder->Kind;
      });
      if (!still)
        Retire(*folder);
    }
    for (const auto& [path, kind] : wanted) {
      const bool have = std::any_of(folders_.begin(), folders_.end(), [&](const auto& f) {
        return !f->Retired && f->Path == path && f->Kind == kind;
      });
      if (!have)
        Add(path, kind);
    }
  }

  void Add(const std::wstring& path, TKind kind) {
    auto folder = std::make_unique<TFolder>();
    folder->Owner = this;
    folder->Path = path;
    folder->Kind = kind;
    folder->Buffer.resize(kBufferBytes / sizeof(DWORD));
    folder->Handle = CreateFileW(
        path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder->Handle == INVALID_HANDLE_VALUE) {
      Problem(GetLastError());
      return;
    }
    Request(*folder);
    folders_.push_back(std::move(folder));
  }

  void Request(TFolder& folder) {
    folder.Overlapped = OVERLAPPED{};
    if (!ReadDirectoryChangesW(folder.Handle, folder.Buffer.data(), kBufferBytes, FALSE, kFilter,
                               nullptr, &folder.Overlapped, Completed)) {
      Problem(GetLastError());
      return;
    }
    folder.Pending = true;
  }

  void Retire(TFolder& folder) {
    if (folder.Retired)
      return;
    folder.Retired = true;
    if (folder.Handle != INVALID_HANDLE_VALUE) {
      CancelIo(folder.Handle);
      CloseHandle(folder.Handle);
      folder.Handle = INVALID_HANDLE_VALUE;
    }
  }

  static void CALLBACK Completed(DWORD error, DWORD bytes, OVERLAPPED* overlapped) {
    TFolder& folder = *reinterpret_cast<TFolder*>(overlapped);
    folder.Pending = false;
    folder.Owner->Take(folder, error, bytes);
  }

  void Take(TFolder& folder, DWORD error, DWORD bytes) {
    if (folder.Retired)
      return;
    if (error == ERROR_NOTIFY_ENUM_DIR || (error == ERROR_SUCCESS && bytes == 0)) {
      told_.Lost = true;  // more changed than the buffer held
    } else if (error != ERROR_SUCCESS) {
      // The folder went away (or cannot be watched any more): the folders are looked at anew.
      told_.Lost = true;
      rearm_ = true;
      Retire(folder);
      return;
    } else {
      const auto* at = reinterpret_cast<const unsigned char*>(folder.Buffer.data());
      for (;;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
        Classify(folder.Kind, info->Action,
                 SystemName(info->FileName, info->FileNameLength / sizeof(wchar_t)));
        if (info->NextEntryOffset == 0)
          break;
        at += info->NextEntryOffset;
      }
    }
    Request(folder);
  }

  void Classify(TKind kind, DWORD action, const std::optional<std::string>& name) {
    const bool names_changed = action == FILE_ACTION_ADDED || action == FILE_ACTION_REMOVED ||
                               action == FILE_ACTION_RENAMED_OLD_NAME ||
                               action == FILE_ACTION_RENAMED_NEW_NAME;
    switch (kind) {
      case TKind::Root:
        told_.Exchanges = true;
        rearm_ = rearm_ || names_changed;  // a folder may have come or gone
        return;
      case TKind::Exchange:
        if (Named(name, "pasport.dat"_w))
          told_.Exchanges = true;
        return;
      case TKind::Reports:
        told_.Reports = true;
        if (!name) {
          told_.Lost = true;  // a name the code page cannot write: which it was is not known
          return;
        }
        told_.Names.insert(*name);
        if (Named(name, "pasport.dat"_w))
          told_.Exchanges = true;
        if (names_changed && Named(name, "Старые"_w))
          rearm_ = true;
        return;
      case TKind::Archive:
        told_.Archive = true;
        if (name)
          told_.Names.insert(*name);
        return;
    }
  }

  void Problem(DWORD error) { problem_.Tell(IoMessage(static_cast<std::int32_t>(error))); }

  TStopRequest& stop_;
  std::list<std::unique_ptr<TFolder>> folders_;
  TFolderChanges told_;  // what the completions of the wait under way told
  bool rearm_ = false;
  TWatchProblem problem_;
};

}  // namespace

std::unique_ptr<TFolderWatch> SystemFolderWatch(TStopRequest& stop) {
  return std::make_unique<TDirectoryWatch>(stop);
}

}  // namespace ern::watch
