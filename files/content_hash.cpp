/*
 * Collects the pieces given to Add in a buffer of kBlock bytes and feeds them to a streaming XXH3
 * state, from which Digest takes the 128-bit hash. The result depends on the bytes and their
 * order, not on how they were cut. LineChecksum stands apart and hashes its text in one call.
 */
#include "files/content_hash.h"

#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace ern {

struct TContentHash::TState {
  XXH3_state_t* xxh = XXH3_createState();
  char gathered[kBlock];
  std::size_t fill = 0;
  ~TState() { XXH3_freeState(xxh); }
};

TContentHash::TContentHash() : state_(std::make_unique<TState>()) {
  Reset();
}

TContentHash::~TContentHash() = default;

void TContentHash::Reset() {
  XXH3_128bits_reset(state_->xxh);
  state_->fill = 0;
  bytes_ = 0;
}

void TContentHash::Drain() const {
  XXH3_128bits_update(state_->xxh, state_->gathered, state_->fill);
  state_->fill = 0;
}

void TContentHash::Add(const char* bytes, std::size_t size) {
  bytes_ += size;
  TState& s = *state_;
  // With 8100 bytes gathered, a piece of 128 would make 8228, so the 8100 are hashed first and the
  // piece starts the buffer afresh. Draining first also keeps the order when a large piece
  // bypasses the buffer.
  if (s.fill + size > kBlock) {
    Drain();
    if (size >= kBlock) {
      XXH3_128bits_update(s.xxh, bytes, size);
      return;
    }
  }
  std::memcpy(s.gathered + s.fill, bytes, size);
  s.fill += size;
}

TContentDigest TContentHash::Digest() const {
  // Taking a digest does not end the stream: Add may follow, and a later digest covers the earlier
  // bytes too.
  Drain();
  TContentDigest digest;
  digest.Bytes = bytes_;
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_->xxh));
  for (std::size_t i = 0; i < digest.Hash.size(); ++i)
    digest.Hash[i] = canonical.digest[i];
  return digest;
}

std::string TContentDigest::HashHex() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(Hash.size() * 2);
  for (const std::uint8_t byte : Hash) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

bool TContentDigest::HashFromHex(std::string_view text) {
  if (text.size() != Hash.size() * 2)
    return false;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < Hash.size(); ++i) {
    const int high = nibble(text[2 * i]);
    const int low = nibble(text[2 * i + 1]);
    if (high < 0 || low < 0)
      return false;
    // Written as it goes: a bad digit further on returns false with the earlier bytes already
    // replaced.
    Hash[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

std::uint32_t LineChecksum(std::uint64_t seed, std::string_view bytes) {
  return static_cast<std::uint32_t>(XXH3_64bits_withSeed(bytes.data(), bytes.size(), seed));
}

}  // namespace ern
