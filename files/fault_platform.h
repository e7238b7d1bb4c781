// A platform for tests: forwards every operation to another platform (the native one unless
// told otherwise), counts the calls, and can make one chosen call fail or run a callback first.
//
//   TFaultPlatform faults;
//   TScopedPlatform use(faults);
//   faults.FailAt(3, winerr::kDiskFull);   // the third call from now fails so
//
// Counting starts at 1 with the first call after construction or ResetCounts(), over all
// operations together (FailAt) or over one operation (FailAt with an Op). A failing call does
// nothing and gives the code, except Close, ReleaseLock and FindEnd: they still release what they
// were given (the contract says the handle is gone), and Close and ReleaseLock then report the
// code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "files/platform.h"

namespace ern {

class TFaultPlatform : public TPlatform {
 public:
  enum class Op {
    Open,
    Read,
    Write,
    Size,
    Seek,
    Truncate,
    Kind,
    Flush,
    Close,
    Move,
    Remove,
    Attributes,
    MakeFolder,
    FlushFolder,
    FindFirst,
    FindNext,
    FindEnd,
    Hide,
    TakeLock,
    ReleaseLock,
    Identify,
    FlushFiles,
    CheckHeld,
    MoveHeld,
  };
  static constexpr std::size_t kOpCount = static_cast<std::size_t>(Op::MoveHeld) + 1;
  static const char* OpName(Op op);

  using Callback = std::function<void(Op op, std::uint64_t call)>;

  explicit TFaultPlatform(TPlatform& inner = NativePlatform()) : inner_(inner) {}
  // Wraps another fault platform (the counts of both go on); fault platforms are never copied.
  explicit TFaultPlatform(TFaultPlatform& inner) : inner_(inner) {}
  TFaultPlatform(const TFaultPlatform&) = delete;
  TFaultPlatform& operator=(const TFaultPlatform&) = delete;

  // The nth call of all operations fails with code (0 disarms).
  void FailAt(std::uint64_t n, WinError code);
  // The nth call of one operation fails with code.
  void FailAt(Op op, std::uint64_t n, WinError code);
  // At the nth call of all operations, callback runs before the call goes ahead as usual (a crash
  // test ends the process there).
  void CallAt(std::uint64_t n, Callback callback);
  void Disarm();

  // Whether the armed fault or callback has happened.
  bool Fired() const { return fired_; }
  // The operation of the call that fired.
  Op FiredOp() const { return fired_op_; }

  std::uint64_t Calls() const { return calls_; }
  std::uint64_t Calls(Op op) const { return per_op_[static_cast<std::size_t>(op)]; }
  void ResetCounts();

  WinError Open(const std::string& path, TFileAccess access, TFileCreation creation,
                Handle* out) override;
  WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) override;
  WinError Write(Handle h, const char* buf, std::uint32_t size) override;
  WinError Size(Handle h, std::uint64_t* size) override;
  WinError Seek(Handle h, std::uint64_t position) override;
  WinError Truncate(Handle h) override;
  WinError Kind(Handle h, TFileKind* kind) override;
  WinError Flush(Handle h) override;
  WinError Close(Handle h) override;
  WinError Move(const std::string& from, const std::string& to) override;
  WinError Remove(const std::string& path) override;
  WinError Attributes(const std::string& path, std::uint32_t* attributes) override;
  WinError Identify(const std::string& path, TFileFacts* facts) override;
  WinError CheckHeld(Handle h, const std::string& path) override;
  WinError MoveHeld(Handle h, const std::string& from, const std::string& to) override;
  WinError MakeFolder(const std::string& path) override;
  WinError FlushFolder(const std::string& path) override;
  WinError FlushFiles(const std::vector<Handle>& open,
                      const std::vector<std::string>& closed) override;
  WinError FindFirst(const std::string& pattern, FindHandle* h, TFolderEntry* first) override;
  WinError FindNext(FindHandle h, TFolderEntry* next) override;
  void FindEnd(FindHandle h) override;
  WinError Hide(const std::string& path) override;
  WinError TakeLock(const std::string& path, Handle* out) override;
  WinError ReleaseLock(const std::string& path, Handle h) override;
  // Not counted: it touches no file.
  std::size_t MostOpenFiles() override { return inner_.MostOpenFiles(); }

 protected:
  TPlatform& Inner() { return inner_; }
  // Counts one call of op; gives the code it must fail with, or success.
  WinError Count(Op op);

 private:
  TPlatform& inner_;
  std::uint64_t calls_ = 0;
  std::array<std::uint64_t, kOpCount> per_op_{};
  // The armed fault: at call number at_ (of all operations, or of only_op_ where set).
  std::uint64_t at_ = 0;
  bool per_op_fault_ = false;
  Op only_op_ = Op::Open;
  WinError code_;
  Callback callback_;
  bool fired_ = false;
  Op fired_op_ = Op::Open;
};

}  // namespace ern
