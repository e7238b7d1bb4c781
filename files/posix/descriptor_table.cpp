#include "files/posix/descriptor_table.h"

namespace ern::posix {

FileKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode))
    return FileKind::Disk;
  if (S_ISCHR(st.st_mode))
    return FileKind::CharDevice;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
    return FileKind::Pipe;
  return FileKind::Unknown;
}

DescriptorTable::~DescriptorTable() {
  for (std::atomic<Descriptor*>& chunk : chunks_)
    delete[] chunk.load(std::memory_order_acquire);
}

Descriptor* DescriptorTable::Slot(int fd, bool make) {
  if (fd < 0 || static_cast<std::size_t>(fd) >= kChunk * kChunks)
    return nullptr;
  const auto i = static_cast<std::size_t>(fd);
  std::atomic<Descriptor*>& chunk = chunks_[i / kChunk];
  Descriptor* d = chunk.load(std::memory_order_acquire);
  if (d == nullptr) {
    if (!make)
      return nullptr;
    const std::lock_guard<std::mutex> guard(chunks_mutex_);
    d = chunk.load(std::memory_order_acquire);
    if (d == nullptr) {
      d = new Descriptor[kChunk];
      chunk.store(d, std::memory_order_release);
    }
  }
  return &d[i % kChunk];
}

void DescriptorTable::Keep(int fd, const Descriptor& d) {
  if (Descriptor* slot = Slot(fd, true)) {
    *slot = d;
    slot->kept = true;
  }
}

bool DescriptorTable::Find(int fd, Descriptor* d) {
  const Descriptor* slot = Slot(fd, false);
  if (slot == nullptr || !slot->kept)
    return false;
  *d = *slot;
  return true;
}

void DescriptorTable::MoveTo(int fd, std::uint64_t position, bool wrote) {
  Descriptor* d = Slot(fd, false);
  d->position = position;
  if (wrote && position > d->size)
    d->size = position;
}

void DescriptorTable::Forget(int fd) {
  if (Descriptor* d = Slot(fd, false))
    d->kept = false;
}

}  // namespace ern::posix
