// The operating system, as the text-file and folder layer sees it: one narrow table of
// operations with Windows semantics, whatever the platform underneath.
//
// Contract shared by every operation:
//  - Paths and names are Windows-1251 byte strings, folders separated by "\", relative to the
//    working directory; a folder path may end in "\".
//  - Names match without regard to case (Latin and Cyrillic letters of Windows-1251 alike); an
//    entry that does not exist yet is created with the spelling it was given.
//  - Every operation returns success or a Windows error number (WinError, named in
//    files/win_error.h: kFileNotFound, kPathNotFound, kAccessDenied, kSharingViolation,
//    kDiskFull, kInvalidName, kAlreadyExists, ...). What failed leaves no trace.
//  - Sharing: an open for Read lets other Read opens share the file; an open with write access
//    shares it with nobody. A conflicting open fails with kSharingViolation. Inspect opens take no
//    part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/win_error.h"

namespace ern {

enum class TFileAccess {
  Read,       // reading only; shares with other Read opens
  Write,      // writing only; shares with nobody
  ReadWrite,  // reading and writing; shares with nobody
  Inspect,    // reading only, outside the sharing rule: for looking at a file this process
              // holds open for writing (the report journal does)
  Hold,       // reading a report and holding it until it is archived: fails with
              // kSharingViolation where any program has it open for writing, and no program can
              // write it while it is held (see CheckHeld); only a regular disk file can be held
              // (anything else, a pipe, a device, a socket, fails with kBadFileType before a byte
              // is read)
};

enum class TFileCreation {
  OpenExisting,  // fails with kFileNotFound (or kPathNotFound) where the file is missing
  OpenAlways,    // creates a missing file, with the spelling given; never empties one
};

enum class TFileKind { Disk, CharDevice, Pipe, Unknown };

// Attribute bits of a folder entry.
namespace attr {
inline constexpr std::uint32_t kReadOnly = 1;
inline constexpr std::uint32_t kHidden = 2;
inline constexpr std::uint32_t kSystem = 4;
inline constexpr std::uint32_t kVolumeLabel = 8;
inline constexpr std::uint32_t kFolder = 16;
inline constexpr std::uint32_t kArchive = 32;
}  // namespace attr

// Which file a name stands for: two names of one file (links) give the same identity, any other
// file that exists at the same time another one. On Linux the device and inode, on Windows the
// volume serial number and the file index.
struct TFileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;

  bool operator==(const TFileIdentity&) const = default;
};

// What a look at a path tells of the file there: which file it is, its size and when it was last
// written (in units of the platform's choosing, only ever compared).
struct TFileFacts {
  TFileIdentity Identity;
  std::uint64_t Size = 0;
  std::int64_t Modified = 0;
};

struct TFolderEntry {
  std::string Name;  // within its folder, as stored, in Windows-1251
  std::uint32_t Attributes = 0;
};

class TPlatform {
 public:
  using Handle = std::intptr_t;
  using FindHandle = std::intptr_t;

  virtual ~TPlatform() = default;

  // Opens a file (never a folder: that is kAccessDenied). A path of more than 259 characters
  // fails with kPathNotFound (so does every other operation given one).
  virtual WinError Open(const std::string& path, TFileAccess access, TFileCreation creation,
                        Handle* out) = 0;
  // Reads up to size bytes at the current position; *got 0 means the end of the file.
  virtual WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) = 0;
  // Writes size bytes at the current position; a short write is a failure (kDiskFull when full).
  virtual WinError Write(Handle h, const char* buf, std::uint32_t size) = 0;
  virtual WinError Size(Handle h, std::uint64_t* size) = 0;
  virtual WinError Seek(Handle h, std::uint64_t position) = 0;
  // Cuts the file at the current position.
  virtual WinError Truncate(Handle h) = 0;
  virtual WinError Kind(Handle h, TFileKind* kind) = 0;
  // Makes what was written durable on the storage device.
  virtual WinError Flush(Handle h) = 0;
  // Releases the file; the handle is gone even where this reports a failure.
  virtual WinError Close(Handle h) = 0;

  // Moves a file, also into another folder; never replaces anything, also no entry whose name
  // differs only in case (kAlreadyExists), and the source must not be held by anyone
  // (kSharingViolation).
  virtual WinError Move(const std::string& from, const std::string& to) = 0;
  virtual WinError Remove(const std::string& path) = 0;
  virtual WinError Attributes(const std::string& path, std::uint32_t* attributes) = 0;
  // The identity, the size and the time of the last write of the file at path, without opening
  // it for reading or writing (so outside the sharing rule). Fails as Attributes does
  // (kFileNotFound, kPathNotFound, ...); a folder gives kAccessDenied.
  virtual WinError Identify(const std::string& path, TFileFacts* facts) = 0;

  // For a file opened with Hold: kSuccess where path still names that very file and nobody has
  // written it since it was opened; kFileInvalid where the name is gone or names another file,
  // where another program has opened it for writing since (on Linux the read lease of the open is
  // broken; where no lease could be had, its size or time of the last write has changed), or
  // where it is about to be deleted; other codes as Identify gives them.
  virtual WinError CheckHeld(Handle h, const std::string& path) = 0;
  // Moves the file that h holds (opened with Hold, standing at from) to `to`, which is never
  // replaced (kAlreadyExists); kFileInvalid, and nothing moved, where CheckHeld would give it.
  // Windows moves it by its handle, so no other file can be moved in its place. Linux moves the
  // name and then looks: where another program put another file under from in the instant
  // between, that file goes back to from, and the result is kFileInvalid. The handle stays open.
  virtual WinError MoveHeld(Handle h, const std::string& from, const std::string& to) = 0;
  // Creates one folder whose parent exists; kAlreadyExists where an entry of that name exists.
  virtual WinError MakeFolder(const std::string& path) = 0;
  // Makes the entries of a folder (its names, creations and removals) durable.
  virtual WinError FlushFolder(const std::string& path) = 0;
  // Makes many files durable at once, with the entries of their folders: those held open for
  // writing by the handles, and the closed files at the paths (a missing one is no failure).
  // Where the platform can make a whole file system durable in one step (Linux: syncfs), it does
  // that, once per file system, whatever the number of files; elsewhere file by file.
  virtual WinError FlushFiles(const std::vector<Handle>& open,
                              const std::vector<std::string>& closed) = 0;

  // Lists the entries of one folder whose names match the last part of pattern ("*", "?",
  // without regard to case; "*.*" matches every name), "." and ".." included, unfiltered.
  // FindFirst gives kFileNotFound when no name matches and kPathNotFound when the folder is
  // missing; FindNext gives kNoMoreFiles after the last entry. An entry whose name cannot be
  // written in Windows-1251 is not listed.
  virtual WinError FindFirst(const std::string& pattern, FindHandle* h, TFolderEntry* first) = 0;
  virtual WinError FindNext(FindHandle h, TFolderEntry* next) = 0;
  virtual void FindEnd(FindHandle h) = 0;

  // The system's own bookkeeping files (the run lock, the report journal) are hidden, so that no
  // listing gives them. Names that begin with "." are hidden where the platform hides by name;
  // elsewhere these give the file the hidden attribute.
  //
  // Gives the existing file at path the hidden attribute.
  virtual WinError Hide(const std::string& path);
  // Takes the lock of a run: creates the hidden file at path where it is missing and holds it
  // so that every further TakeLock of that path, by this process or any other, fails at once
  // with kSharingViolation until ReleaseLock, or the end of the holding process, lets it go.
  // Nothing waits.
  virtual WinError TakeLock(const std::string& path, Handle* out);
  // Lets the lock go and removes its file; the handle is gone even where this reports a failure.
  // A file left behind (a process that ended without releasing) is taken over by the next
  // TakeLock.
  virtual WinError ReleaseLock(const std::string& path, Handle h);

  // How many files the process may hold open at once, as far as the platform can tell. A caller
  // that keeps files open beyond its immediate use stays well below it.
  virtual std::size_t MostOpenFiles();
};

// The platform that the layer calls: the real one, unless a test has put another in its place.
TPlatform& ActivePlatform();

// The operating system's own platform (the one ActivePlatform gives when nothing replaces it).
TPlatform& NativePlatform();

// Puts a platform in place of the active one for its lifetime (tests, fault injection).
class TScopedPlatform {
 public:
  explicit TScopedPlatform(TPlatform& replacement);
  ~TScopedPlatform();
  TScopedPlatform(const TScopedPlatform&) = delete;
  TScopedPlatform& operator=(const TScopedPlatform&) = delete;

 private:
  TPlatform* previous_;
};

}  // namespace ern
