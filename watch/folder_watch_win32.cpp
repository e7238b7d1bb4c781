// The folder watch on Windows: ReadDirectoryChangesW over the working folder and everything below
// it, and the stop's event, in one wait. The changes below "ОТЧЕТЫ\Новые" (the outputs a run
// writes) and deeper than a passport are passed over.
#include <windows.h>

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

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                          FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY;
// The most a network folder takes in one request.
constexpr DWORD kBufferBytes = 64 * 1024;

// The Windows-1251 components of a path relative to the watched folder.
std::vector<std::string> Components(const wchar_t* name, std::size_t length, bool* unnamed) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= length; ++i) {
    if (i == length || name[i] == L'\\') {
      const std::wstring part(name + start, name + i);
      std::string narrow;
      if (!win32::Narrow(part.c_str(), &narrow))
        *unnamed = true;
      parts.push_back(std::move(narrow));
      start = i + 1;
    }
  }
  return parts;
}

class TDirectoryWatch : public TFolderWatch {
 public:
  explicit TDirectoryWatch(TStopRequest& stop)
      : stop_(stop), buffer_(kBufferBytes / sizeof(DWORD)) {
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    folder_ = CreateFileW(
        L".", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (event_ == nullptr || folder_ == INVALID_HANDLE_VALUE) {
      Problem(GetLastError());
      return;
    }
    Request();
  }
  ~TDirectoryWatch() override {
    if (folder_ != INVALID_HANDLE_VALUE) {
      if (requested_) {
        CancelIo(folder_);
        DWORD got = 0;
        GetOverlappedResult(folder_, &overlapped_, &got, TRUE);
      }
      CloseHandle(folder_);
    }
    if (event_ != nullptr)
      CloseHandle(event_);
  }
  TDirectoryWatch(const TDirectoryWatch&) = delete;
  TDirectoryWatch& operator=(const TDirectoryWatch&) = delete;

  TWake Wait(std::chrono::milliseconds timeout, TFolderChanges* changes) override {
    if (stop_.Requested())
      return TWake::Stop;
    HANDLE handles[2] = {reinterpret_cast<HANDLE>(stop_.WaitHandle()), event_};
    const DWORD count = requested_ ? 2 : 1;
    const long long ms = std::min<long long>(timeout.count(), 24LL * 3600 * 1000);
    const DWORD woke = WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(ms));
    if (stop_.Requested())
      return TWake::Stop;
    if (woke != WAIT_OBJECT_0 + 1)
      return TWake::Deadline;
    DWORD got = 0;
    requested_ = false;
    if (!GetOverlappedResult(folder_, &overlapped_, &got, FALSE)) {
      // ERROR_NOTIFY_ENUM_DIR: more changed than the buffer held.
      changes->Lost = true;
      if (GetLastError() != ERROR_NOTIFY_ENUM_DIR)
        Problem(GetLastError());
    } else if (got == 0) {
      changes->Lost = true;  // the same, as a network folder says it
    } else {
      Take(got, changes);
    }
    Request();
    return TWake::Changes;
  }

  bool StopRequested() override { return stop_.Requested(); }

  std::string TakeProblem() override { return std::exchange(problem_, {}); }

 private:
  void Request() {
    ResetEvent(event_);
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    if (!ReadDirectoryChangesW(folder_, buffer_.data(), kBufferBytes, TRUE, kFilter, nullptr,
                               &overlapped_, nullptr)) {
      Problem(GetLastError());
      return;
    }
    requested_ = true;
  }

  void Take(DWORD got, TFolderChanges* changes) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data());
    for (DWORD at = 0; at < got;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(bytes + at);
      bool unnamed = false;
      const std::vector<std::string> parts =
          Components(info->FileName, info->FileNameLength / sizeof(wchar_t), &unnamed);
      Classify(parts, unnamed, changes);
      if (info->NextEntryOffset == 0)
        break;
      at += info->NextEntryOffset;
    }
  }

  static void Classify(const std::vector<std::string>& parts, bool unnamed,
                       TFolderChanges* changes) {
    const auto is = [&](std::size_t i, std::string_view name) {
      return parts.size() > i && cp1251::EqualNoCase(parts[i], name);
    };
    // A name Windows-1251 cannot write, or a short (8.3) name that the system gave instead of
    // the long one: which folder it is cannot be told, so everything is looked at.
    bool short_name = false;
    for (const std::string& part : parts)
      short_name = short_name || part.find('~') != std::string::npos;
    if (unnamed || short_name || parts.empty()) {
      changes->Lost = true;
      return;
    }
    if (!is(0, "ОТЧЕТЫ"_w)) {
      // An entry of the working folder, or a passport in one of its folders.
      if (parts.size() == 1 || (parts.size() == 2 && is(1, "pasport.dat"_w)))
        changes->Exchanges = true;
      return;
    }
    if (parts.size() == 1) {
      changes->Reports = changes->Archive = changes->Exchanges = true;
    } else if (is(1, "Старые"_w)) {
      changes->Archive = true;
      if (parts.size() == 3)
        changes->Names.insert(parts[2]);
    } else if (parts.size() == 2 && !is(1, "Новые"_w)) {
      changes->Reports = true;
      changes->Names.insert(parts[1]);
      if (is(1, "pasport.dat"_w))
        changes->Exchanges = true;
    }
  }

  void Problem(DWORD error) {
    const std::string why = IoMessage(static_cast<std::int32_t>(error));
    if (why == last_problem_)
      return;
    last_problem_ = why;
    problem_ = std::string("Система не сообщает об изменениях в папке ("_w) + why +
               std::string("), она просматривается раз в минуту"_w);
  }

  TStopRequest& stop_;
  HANDLE folder_ = INVALID_HANDLE_VALUE;
  HANDLE event_ = nullptr;
  OVERLAPPED overlapped_{};
  bool requested_ = false;
  std::vector<DWORD> buffer_;  // DWORD-aligned, as ReadDirectoryChangesW wants it
  std::string problem_;
  std::string last_problem_;
};

}  // namespace

std::unique_ptr<TFolderWatch> SystemFolderWatch(TStopRequest& stop) {
  return std::make_unique<TDirectoryWatch>(stop);
}

}  // namespace ern::watch
