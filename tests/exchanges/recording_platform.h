// A platform in front of another that records what the exchange discovery asks of it: the names
// the folder listing gave, the files it opened and released, the file whose call failed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/platform.h"

namespace ern::test {

class TRecordingPlatform : public TPlatform {
 public:
  // Records the calls that pass on to `inner`; install it with TScopedPlatform.
  explicit TRecordingPlatform(TPlatform& inner) : inner_(inner) {}

  std::vector<std::string> Listed;  // every name FindFirst/FindNext gave, in order
  std::vector<std::string> Opened;  // every path opened successfully, in order
  std::string FailedPath;           // the file of the first read or release that failed
  int OpenHandles = 0;              // files opened and not yet released
  int OpenListings = 0;             // listings started and not yet ended

  WinError Open(const std::string& path, TFileAccess access, TFileCreation creation,
                Handle* out) override {
    const WinError e = inner_.Open(path, access, creation, out);
    if (e == 0) {
      Opened.push_back(path);
      paths_[*out] = path;
      ++OpenHandles;
    }
    return e;
  }
  WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) override {
    return Note(h, inner_.Read(h, buf, size, got));
  }
  WinError Write(Handle h, const char* buf, std::uint32_t size) override {
    return inner_.Write(h, buf, size);
  }
  WinError Size(Handle h, std::uint64_t* size) override { return inner_.Size(h, size); }
  WinError Seek(Handle h, std::uint64_t position) override { return inner_.Seek(h, position); }
  WinError Truncate(Handle h) override { return inner_.Truncate(h); }
  WinError Kind(Handle h, TFileKind* kind) override { return inner_.Kind(h, kind); }
  WinError Flush(Handle h) override { return inner_.Flush(h); }
  WinError Close(Handle h) override {
    // The handle is gone even where the release reports a failure.
    const WinError e = Note(h, inner_.Close(h));
    --OpenHandles;
    paths_.erase(h);
    return e;
  }
  WinError Move(const std::string& from, const std::string& to) override {
    return inner_.Move(from, to);
  }
  WinError Remove(const std::string& path) override { return inner_.Remove(path); }
  WinError Attributes(const std::string& path, std::uint32_t* attributes) override {
    return inner_.Attributes(path, attributes);
  }
  WinError Identify(const std::string& path, TFileFacts* facts) override {
    return inner_.Identify(path, facts);
  }
  WinError CheckHeld(Handle h, const std::string& path) override {
    return inner_.CheckHeld(h, path);
  }
  WinError MoveHeld(Handle h, const std::string& from, const std::string& to) override {
    return inner_.MoveHeld(h, from, to);
  }
  WinError MakeFolder(const std::string& path) override { return inner_.MakeFolder(path); }
  WinError FlushFolder(const std::string& path) override { return inner_.FlushFolder(path); }
  WinError FlushFiles(const std::vector<Handle>& open,
                      const std::vector<std::string>& closed) override {
    return inner_.FlushFiles(open, closed);
  }
  WinError FindFirst(const std::string& pattern, FindHandle* h, TFolderEntry* first) override {
    const WinError e = inner_.FindFirst(pattern, h, first);
    if (e == 0) {
      ++OpenListings;
      Listed.push_back(first->Name);
    }
    return e;
  }
  WinError FindNext(FindHandle h, TFolderEntry* next) override {
    const WinError e = inner_.FindNext(h, next);
    if (e == 0)
      Listed.push_back(next->Name);
    return e;
  }
  void FindEnd(FindHandle h) override {
    --OpenListings;
    inner_.FindEnd(h);
  }

 private:
  WinError Note(Handle h, WinError e) {
    if (e != 0 && FailedPath.empty())
      FailedPath = paths_[h];
    return e;
  }

  TPlatform& inner_;
  std::map<Handle, std::string> paths_;
};

}  // namespace ern::test
