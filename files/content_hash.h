// What a report held as the run read it: the number of bytes read and a strong hash of them
// (XXH3, 128 bits). A report is the bytes the run read; a file with other bytes is another report,
// wherever the working folder has been copied, restored or moved.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ern {

struct TContentDigest {
  std::uint64_t Bytes = 0;              // how many bytes were hashed, from the first
  std::array<std::uint8_t, 16> Hash{};  // XXH3-128 of them, in its canonical (big-endian) form

  bool operator==(const TContentDigest&) const = default;

  // The hash as 32 lower-case hex digits; HashFromHex gives false where text is not that.
  std::string HashHex() const;
  bool HashFromHex(std::string_view text);
};

// Hashes bytes given in pieces, in order. The pieces are gathered into blocks first: a report is
// read 128 bytes at a time, and the hash goes much faster over larger pieces.
class TContentHash {
 public:
  TContentHash();
  ~TContentHash();
  TContentHash(const TContentHash&) = delete;
  TContentHash& operator=(const TContentHash&) = delete;

  void Add(const char* bytes, std::size_t size);
  std::uint64_t Bytes() const { return bytes_; }
  TContentDigest Digest() const;
  // Starts again from no bytes.
  void Reset();

 private:
  static constexpr std::size_t kBlock = 8192;
  // Hands what is gathered to the hash.
  void Drain() const;

  struct TState;
  std::unique_ptr<TState> state_;
  std::uint64_t bytes_ = 0;
};

// A 32-bit check of bytes for the journal's lines, salted with seed (from the same hash).
std::uint32_t LineChecksum(std::uint64_t seed, std::string_view bytes);

}  // namespace ern
