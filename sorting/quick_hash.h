// A hash of bytes, eight at a time: tells a line that the read-ahead met from another line at the
// same place (the report cannot change while the run holds it, so they differ only where
// something is badly wrong), and a key in upper case from the names of most slots (whose names
// are then compared byte for byte).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace ern {

inline std::uint64_t HashOf(std::string_view bytes) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = kMix ^ bytes.size();
  const auto add = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
    hash ^= hash >> 31;
  };
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    add(word);
  }
  if (at < bytes.size()) {
    std::uint64_t rest = 0;
    std::memcpy(&rest, bytes.data() + at, bytes.size() - at);
    add(rest);
  }
  return hash;
}

}  // namespace ern
