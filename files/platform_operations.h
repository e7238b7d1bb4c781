// Every operation of TPlatform that touches a file or a folder, once, in one list: the platforms
// and the platforms that stand in front of one (the fault platform, the power-cut model) declare
// their overrides from it, and the fault platform counts, names and fails its calls by it. A new
// operation is a line here, its contract in platform.h, and its implementations.
//
//   X(Name, Result, (parameters), (arguments), Kind)
//
// Kind says what a call that a fault platform fails does: Plain does nothing and gives the
// code; Releases still lets its handle go (the contract says the handle is gone even where the
// release reports a failure); Own is written out by hand where it is failed. The order is the
// order of TFaultPlatform::Op, which the fuzzer's saved inputs name by number: new operations go
// at the end.
#pragma once

// clang-format off
#define ERN_PLATFORM_OPERATIONS(X)                                                           \
  X(Open, WinError,                                                                          \
    (const std::string& path, TFileAccess access, TFileCreation creation, Handle* out),      \
    (path, access, creation, out), Plain)                                                    \
  X(Read, WinError, (Handle h, char* buf, std::uint32_t size, std::uint32_t* got),           \
    (h, buf, size, got), Own)                                                                \
  X(Write, WinError, (Handle h, const char* buf, std::uint32_t size), (h, buf, size), Plain) \
  X(Size, WinError, (Handle h, std::uint64_t * size), (h, size), Plain)                      \
  X(Seek, WinError, (Handle h, std::uint64_t position), (h, position), Plain)                \
  X(Truncate, WinError, (Handle h), (h), Plain)                                              \
  X(Kind, WinError, (Handle h, TFileKind * kind), (h, kind), Plain)                          \
  X(Flush, WinError, (Handle h), (h), Plain)                                                 \
  X(Close, WinError, (Handle h), (h), Releases)                                              \
  X(Move, WinError, (const std::string& from, const std::string& to), (from, to), Plain)     \
  X(Remove, WinError, (const std::string& path), (path), Plain)                              \
  X(Attributes, WinError, (const std::string& path, std::uint32_t* attributes),              \
    (path, attributes), Plain)                                                               \
  X(MakeFolder, WinError, (const std::string& path), (path), Plain)                          \
  X(FlushFolder, WinError, (const std::string& path), (path), Plain)                         \
  X(FindFirst, WinError, (const std::string& pattern, FindHandle* h, TFolderEntry* first),   \
    (pattern, h, first), Plain)                                                              \
  X(FindNext, WinError, (FindHandle h, TFolderEntry * next), (h, next), Plain)               \
  X(FindEnd, void, (FindHandle h), (h), Own)                                                 \
  X(Hide, WinError, (const std::string& path), (path), Plain)                                \
  X(TakeLock, WinError, (const std::string& path, Handle* out), (path, out), Plain)          \
  X(ReleaseLock, WinError, (const std::string& path, Handle h), (path, h), Releases)         \
  X(Identify, WinError, (const std::string& path, TFileFacts* facts), (path, facts), Plain)  \
  X(FlushFiles, WinError,                                                                    \
    (const std::vector<Handle>& held, const std::vector<std::string>& closed),               \
    (held, closed), Plain)                                                                   \
  X(CheckHeld, WinError, (Handle h, const std::string& path), (h, path), Plain)              \
  X(MoveHeld, WinError, (Handle h, const std::string& from, const std::string& to),          \
    (h, from, to), Plain)
// clang-format on

// An override of every operation, for a class deriving from TPlatform.
#define ERN_PLATFORM_OVERRIDE(Name, Result, Parameters, Arguments, Kind) \
  Result Name Parameters override;
