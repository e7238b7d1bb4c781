// A platform in front of the real one that records what the exchange discovery asks of it (the
// names the folder listing gave, the files it opened) and can fail one read or one release.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/platform.h"

namespace ern::test {

class RecordingPlatform : public Platform {
 public:
  enum class Fault { None, Read, Close };

  // Records calls that reach `real`; install it with ScopedPlatform.
  explicit RecordingPlatform(Platform& real) : real_(real) {}

  // Fails the n-th call (from 1) of the given kind with `code`. A failing release still releases.
  void FailCall(Fault kind, int n, WinError code) {
    fault_ = kind;
    fault_at_ = n;
    fault_code_ = code;
  }

  std::vector<std::string> Listed;  // every name FindFirst/FindNext gave, in order
  std::vector<std::string> Opened;  // every path opened successfully, in order
  std::string FaultedPath;          // the path of the file whose call was failed; empty if none
  int OpenHandles = 0;              // files opened and not yet released
  int OpenListings = 0;             // listings started and not yet ended

  WinError Open(const std::string& path, FileAccess access, FileCreation creation,
                Handle* out) override {
    const WinError e = real_.Open(path, access, creation, out);
    if (e == 0) {
      Opened.push_back(path);
      paths_[*out] = path;
      ++OpenHandles;
    }
    return e;
  }
  WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) override {
    if (Hit(Fault::Read, h))
      return fault_code_;
    return real_.Read(h, buf, size, got);
  }
  WinError Write(Handle h, const char* buf, std::uint32_t size) override {
    return real_.Write(h, buf, size);
  }
  WinError Size(Handle h, std::uint64_t* size) override { return real_.Size(h, size); }
  WinError Seek(Handle h, std::uint64_t position) override { return real_.Seek(h, position); }
  WinError Truncate(Handle h) override { return real_.Truncate(h); }
  WinError Kind(Handle h, FileKind* kind) override { return real_.Kind(h, kind); }
  WinError Flush(Handle h) override { return real_.Flush(h); }
  WinError Close(Handle h) override {
    const bool hit = Hit(Fault::Close, h);
    const WinError e = real_.Close(h);
    --OpenHandles;
    paths_.erase(h);
    return hit ? fault_code_ : e;
  }
  WinError Move(const std::string& from, const std::string& to) override {
    return real_.Move(from, to);
  }
  WinError Remove(const std::string& path) override { return real_.Remove(path); }
  WinError Attributes(const std::string& path, std::uint32_t* attributes) override {
    return real_.Attributes(path, attributes);
  }
  WinError MakeFolder(const std::string& path) override { return real_.MakeFolder(path); }
  WinError FlushFolder(const std::string& path) override { return real_.FlushFolder(path); }
  WinError FindFirst(const std::string& pattern, FindHandle* h, FolderEntry* first) override {
    const WinError e = real_.FindFirst(pattern, h, first);
    if (e == 0) {
      ++OpenListings;
      Listed.push_back(first->Name);
    }
    return e;
  }
  WinError FindNext(FindHandle h, FolderEntry* next) override {
    const WinError e = real_.FindNext(h, next);
    if (e == 0)
      Listed.push_back(next->Name);
    return e;
  }
  void FindEnd(FindHandle h) override {
    --OpenListings;
    real_.FindEnd(h);
  }

 private:
  bool Hit(Fault kind, Handle h) {
    if (fault_ != kind || ++calls_ != fault_at_)
      return false;
    FaultedPath = paths_[h];
    return true;
  }

  Platform& real_;
  Fault fault_ = Fault::None;
  int fault_at_ = 0;
  int calls_ = 0;
  WinError fault_code_ = 0;
  std::map<Handle, std::string> paths_;
};

}  // namespace ern::test
