// The hash of what a report held: the same whatever pieces the bytes come in, and different for
// other bytes.
#include "files/content_hash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ern::test {
namespace {

// Checks that a digest depends on the bytes and not on how they were split between calls to Add,
// and that its hash survives the way to hex text and back. This helper gives the reference digest,
// from a single Add.
TContentDigest OnePiece(const std::string& bytes) {
  TContentHash hash;
  hash.Add(bytes.data(), bytes.size());
  return hash.Digest();
}

TEST(ContentHash, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  std::mt19937 random(7);
  std::string bytes(100000, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  const TContentDigest whole = OnePiece(bytes);
  EXPECT_EQ(whole.Bytes, bytes.size());
  // Each piece has 1 to `most` bytes, cut to what remains; even the largest limit, 70000, needs at
  // least two pieces for 100000 bytes.
  for (const std::size_t most :
       {std::size_t{1}, std::size_t{128}, std::size_t{9000}, std::size_t{70000}}) {
    TContentHash hash;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t size = std::min<std::size_t>(1 + random() % most, bytes.size() - at);
      hash.Add(bytes.data() + at, size);
      at += size;
    }
    EXPECT_EQ(hash.Digest(), whole) << most;
  }
  // One flipped bit leaves the length equal, so only the hash can tell the two apart.
  std::string other = bytes;
  other[54321] ^= 1;
  EXPECT_NE(OnePiece(other).Hash, whole.Hash);
  EXPECT_NE(OnePiece(bytes.substr(1)).Hash, whole.Hash);
}

// Hex text carries the hash alone, so Bytes is not compared. The refused texts are one too short
// and one of the right length without hex digits.
TEST(ContentHash, HexRoundTrip) {
  const TContentDigest digest = OnePiece("report");
  TContentDigest back;
  ASSERT_TRUE(back.HashFromHex(digest.HashHex()));
  EXPECT_EQ(back.Hash, digest.Hash);
  EXPECT_EQ(digest.HashHex().size(), 32u);
  EXPECT_FALSE(back.HashFromHex("0123"));
  EXPECT_FALSE(back.HashFromHex(std::string(32, 'G')));
}

}  // namespace
}  // namespace ern::test
