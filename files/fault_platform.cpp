#include "files/fault_platform.h"

#include <utility>

namespace ern {

const char* TFaultPlatform::OpName(Op op) {
  static constexpr std::array<const char*, kOpCount> kNames = {
      "Open",       "Read",        "Write",     "Size",       "Seek",      "Truncate",
      "Kind",       "Flush",       "Close",     "Move",       "Remove",    "Attributes",
      "MakeFolder", "FlushFolder", "FindFirst", "FindNext",   "FindEnd",   "Hide",
      "TakeLock",   "ReleaseLock", "Identify",  "FlushFiles", "CheckHeld", "MoveHeld"};
  return kNames[static_cast<std::size_t>(op)];
}

void TFaultPlatform::FailAt(std::uint64_t n, WinError code) {
  Disarm();
  at_ = calls_ + n;
  code_ = code;
}

void TFaultPlatform::FailAt(Op op, std::uint64_t n, WinError code) {
  Disarm();
  per_op_fault_ = true;
  only_op_ = op;
  at_ = per_op_[static_cast<std::size_t>(op)] + n;
  code_ = code;
}

void TFaultPlatform::CallAt(std::uint64_t n, Callback callback) {
  Disarm();
  at_ = calls_ + n;
  callback_ = std::move(callback);
}

void TFaultPlatform::Disarm() {
  at_ = 0;
  per_op_fault_ = false;
  code_ = winerr::kSuccess;
  callback_ = nullptr;
  fired_ = false;
}

void TFaultPlatform::ResetCounts() {
  // An armed fault keeps its distance from now.
  if (at_ != 0) {
    at_ -= per_op_fault_ ? per_op_[static_cast<std::size_t>(only_op_)] : calls_;
  }
  calls_ = 0;
  per_op_.fill(0);
}

WinError TFaultPlatform::Count(Op op) {
  const std::uint64_t call = ++calls_;
  const std::uint64_t op_call = ++per_op_[static_cast<std::size_t>(op)];
  if (at_ == 0 || fired_)
    return winerr::kSuccess;
  if (per_op_fault_ ? (op != only_op_ || op_call != at_) : call != at_)
    return winerr::kSuccess;
  fired_ = true;
  fired_op_ = op;
  if (callback_) {
    callback_(op, call);
    return winerr::kSuccess;
  }
  return code_;
}

WinError TFaultPlatform::Open(const std::string& path, TFileAccess access, TFileCreation creation,
                              Handle* out) {
  if (const WinError e = Count(Op::Open))
    return e;
  return inner_.Open(path, access, creation, out);
}

WinError TFaultPlatform::Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) {
  if (const WinError e = Count(Op::Read)) {
    *got = 0;
    return e;
  }
  return inner_.Read(h, buf, size, got);
}

WinError TFaultPlatform::Write(Handle h, const char* buf, std::uint32_t size) {
  if (const WinError e = Count(Op::Write))
    return e;
  return inner_.Write(h, buf, size);
}

WinError TFaultPlatform::Size(Handle h, std::uint64_t* size) {
  if (const WinError e = Count(Op::Size))
    return e;
  return inner_.Size(h, size);
}

WinError TFaultPlatform::Seek(Handle h, std::uint64_t position) {
  if (const WinError e = Count(Op::Seek))
    return e;
  return inner_.Seek(h, position);
}

WinError TFaultPlatform::Truncate(Handle h) {
  if (const WinError e = Count(Op::Truncate))
    return e;
  return inner_.Truncate(h);
}

WinError TFaultPlatform::Kind(Handle h, TFileKind* kind) {
  if (const WinError e = Count(Op::Kind))
    return e;
  return inner_.Kind(h, kind);
}

WinError TFaultPlatform::Flush(Handle h) {
  if (const WinError e = Count(Op::Flush))
    return e;
  return inner_.Flush(h);
}

WinError TFaultPlatform::Close(Handle h) {
  const WinError e = Count(Op::Close);
  const WinError closed = inner_.Close(h);  // released either way
  return e != 0 ? e : closed;
}

WinError TFaultPlatform::Move(const std::string& from, const std::string& to) {
  if (const WinError e = Count(Op::Move))
    return e;
  return inner_.Move(from, to);
}

WinError TFaultPlatform::Remove(const std::string& path) {
  if (const WinError e = Count(Op::Remove))
    return e;
  return inner_.Remove(path);
}

WinError TFaultPlatform::Attributes(const std::string& path, std::uint32_t* attributes) {
  if (const WinError e = Count(Op::Attributes))
    return e;
  return inner_.Attributes(path, attributes);
}

WinError TFaultPlatform::FlushFiles(const std::vector<Handle>& open,
                                    const std::vector<std::string>& closed) {
  if (const WinError e = Count(Op::FlushFiles))
    return e;
  return inner_.FlushFiles(open, closed);
}

WinError TFaultPlatform::Identify(const std::string& path, TFileFacts* facts) {
  if (const WinError e = Count(Op::Identify))
    return e;
  return inner_.Identify(path, facts);
}

WinError TFaultPlatform::CheckHeld(Handle h, const std::string& path) {
  if (const WinError e = Count(Op::CheckHeld))
    return e;
  return inner_.CheckHeld(h, path);
}

WinError TFaultPlatform::MoveHeld(Handle h, const std::string& from, const std::string& to) {
  if (const WinError e = Count(Op::MoveHeld))
    return e;
  return inner_.MoveHeld(h, from, to);
}

WinError TFaultPlatform::MakeFolder(const std::string& path) {
  if (const WinError e = Count(Op::MakeFolder))
    return e;
  return inner_.MakeFolder(path);
}

WinError TFaultPlatform::FlushFolder(const std::string& path) {
  if (const WinError e = Count(Op::FlushFolder))
    return e;
  return inner_.FlushFolder(path);
}

WinError TFaultPlatform::FindFirst(const std::string& pattern, FindHandle* h, TFolderEntry* first) {
  if (const WinError e = Count(Op::FindFirst))
    return e;
  return inner_.FindFirst(pattern, h, first);
}

WinError TFaultPlatform::FindNext(FindHandle h, TFolderEntry* next) {
  if (const WinError e = Count(Op::FindNext))
    return e;
  return inner_.FindNext(h, next);
}

void TFaultPlatform::FindEnd(FindHandle h) {
  Count(Op::FindEnd);
  inner_.FindEnd(h);
}

WinError TFaultPlatform::Hide(const std::string& path) {
  if (const WinError e = Count(Op::Hide))
    return e;
  return inner_.Hide(path);
}

WinError TFaultPlatform::TakeLock(const std::string& path, Handle* out) {
  if (const WinError e = Count(Op::TakeLock))
    return e;
  return inner_.TakeLock(path, out);
}

WinError TFaultPlatform::ReleaseLock(const std::string& path, Handle h) {
  const WinError e = Count(Op::ReleaseLock);
  const WinError released = inner_.ReleaseLock(path, h);  // let go either way
  return e != 0 ? e : released;
}

}  // namespace ern
