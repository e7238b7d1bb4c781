// Writing a whole block: a short write goes on until every byte is written, and a write that
// fails half-way leaves no part of its block at the end of a disk file (the failure is the only
// trace). A pipe whose reader has gone gives kBrokenPipe instead of ending the process.
#pragma once

#include <cstdint>

#include "files/platform.h"

namespace ern::posix {

// At the descriptor's own position.
WinError WriteAll(int fd, const char* buf, std::uint32_t size);

// At position of a disk file whose size (as far as this handle knows it) is size_before.
WinError WriteAt(int fd, const char* buf, std::uint32_t size, std::uint64_t position,
                 std::uint64_t size_before);

// WriteAll with SIGPIPE blocked for the write, and a SIGPIPE that it raised taken away before the
// signal is unblocked.
WinError WriteToPipe(int fd, const char* buf, std::uint32_t size);

}  // namespace ern::posix
