/*
 * Finds a descriptor's record by its number, in chunks of 1024 records that the first Keep in
 * their range allocates. The other calls look without allocating, so a descriptor must have been
 * kept before its position or size is set, as those calls do not test for null.
 */
#include "files/posix/descriptor_table.h"

namespace ern::posix {

TFileKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode))
    return TFileKind::Disk;
  if (S_ISCHR(st.st_mode))
    return TFileKind::CharDevice;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
    return TFileKind::Pipe;
  return TFileKind::Unknown;
}

TDescriptorTable::~TDescriptorTable() {
  for (std::atomic<TDescriptor*>& chunk : chunks_)
    delete[] chunk.load(std::memory_order_acquire);
}

TDescriptor* TDescriptorTable::Slot(int fd, bool make) {
  if (fd < 0 || static_cast<std::size_t>(fd) >= kChunk * kChunks)
    return nullptr;
  const auto i = static_cast<std::size_t>(fd);
  std::atomic<TDescriptor*>& chunk = chunks_[i / kChunk];
  TDescriptor* d = chunk.load(std::memory_order_acquire);
  if (d == nullptr) {
    if (!make)
      return nullptr;
    const std::lock_guard<std::mutex> guard(chunks_mutex_);
    // Another thread may have made the chunk while this one waited for the lock; a second one
    // would replace its records and leak them.
    d = chunk.load(std::memory_order_acquire);
    if (d == nullptr) {
      d = new TDescriptor[kChunk];
      chunk.store(d, std::memory_order_release);
    }
  }
  // For example, fd 1030 is record 6 of chunk 1.
  return &d[i % kChunk];
}

bool TDescriptorTable::Keep(int fd, const TDescriptor& d) {
  TDescriptor* slot = Slot(fd, true);
  if (slot == nullptr)
    return false;
  *slot = d;
  slot->kept = true;
  return true;
}

bool TDescriptorTable::Find(int fd, TDescriptor* d) {
  const TDescriptor* slot = Slot(fd, false);
  if (slot == nullptr || !slot->kept)
    return false;
  *d = *slot;
  return true;
}

void TDescriptorTable::MoveTo(int fd, std::uint64_t position, bool wrote) {
  TDescriptor* d = Slot(fd, false);
  d->position = position;
  if (wrote && position > d->size)
    d->size = position;
}

void TDescriptorTable::Forget(int fd) {
  // Only the flag is cleared; the next Keep of this number overwrites the rest.
  if (TDescriptor* d = Slot(fd, false))
    d->kept = false;
}

}  // namespace ern::posix
