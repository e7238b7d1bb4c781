// What the POSIX platform keeps of each descriptor it opened: its kind and, for a disk file, its
// position (reads and writes go through pread and pwrite, so a seek costs no system call) and,
// where the handle may write, its size.
#pragma once

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "files/platform.h"

namespace ern::posix {

struct TDescriptor {
  bool kept = false;
  TFileKind kind = TFileKind::Unknown;
  bool positioned = false;  // a disk file: position is the descriptor's own position
  bool size_known = false;  // only this handle changes the size: size is the file's size
  std::uint64_t position = 0;
  std::uint64_t size = 0;
  // A report opened with Hold: whether it holds a read lease, and the file as it was opened, so
  // that a write by another program shows where no lease could be had.
  bool held = false;
  bool leased = false;
  std::uint64_t held_size = 0;
  std::int64_t held_modified = 0;
};

TFileKind KindOf(const struct stat& st);

// The descriptors are kept in chunks that never move once made, so that a read or a write finds
// its descriptor without a lock: a descriptor is used by one thread at a time, and only the
// making of a chunk is guarded. Descriptors beyond the chunks are not kept; their calls ask the
// system each time.
class TDescriptorTable {
 public:
  TDescriptorTable() = default;
  ~TDescriptorTable();
  TDescriptorTable(const TDescriptorTable&) = delete;
  TDescriptorTable& operator=(const TDescriptorTable&) = delete;

  // False where fd lies beyond the chunks (nothing is kept of it).
  bool Keep(int fd, const TDescriptor& d);
  // A copy of what is kept of fd; false where nothing is.
  bool Find(int fd, TDescriptor* d);
  // The position after a read or write; a write may also make the file longer. Only for a kept
  // descriptor, as the three below.
  void MoveTo(int fd, std::uint64_t position, bool wrote);
  void SetPosition(int fd, std::uint64_t position) { Slot(fd, false)->position = position; }
  void SetSize(int fd, std::uint64_t size) { Slot(fd, false)->size = size; }
  void Forget(int fd);

 private:
  static constexpr std::size_t kChunk = 1024;
  static constexpr std::size_t kChunks = 64;

  // The place of fd, made where make is set; null beyond the chunks (or not yet made).
  TDescriptor* Slot(int fd, bool make);

  std::mutex chunks_mutex_;
  std::array<std::atomic<TDescriptor*>, kChunks> chunks_{};
};

}  // namespace ern::posix
