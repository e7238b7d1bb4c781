/*
 * Settles the question with the cheapest evidence first: a missing file or another size decides
 * without opening it, a matching identity decides without reading, and only what remains is
 * hashed.
 */
#include "sorting/report_content.h"

#include "files/content_hash.h"
#include "files/io_error.h"
#include "files/platform_file.h"

namespace ern {

std::optional<TFileFacts> FactsAt(const std::string& path) {
  TFileFacts facts;
  const WinError e = ActivePlatform().Identify(path, &facts);
  if (e == winerr::kFileNotFound || e == winerr::kPathNotFound)
    return std::nullopt;
  if (e != winerr::kSuccess)
    throw IoError(e, path);
  return facts;
}

namespace {

// The hash of the first `bytes` bytes of the file at path; empty where it has fewer.
std::optional<TContentDigest> DigestOf(const std::string& path, std::uint64_t bytes) {
  TPlatformFile file(path, TFileAccess::Inspect, TFileCreation::OpenExisting);
  TContentHash hash;
  std::string block(std::size_t{1} << 16, '\0');
  // Each pass asks for at most 65536 bytes, so 150000 bytes take reads of 65536, 65536 and 18928;
  // a short read only adds passes.
  while (hash.Bytes() < bytes) {
    const std::uint64_t left = bytes - hash.Bytes();
    const auto want =
        static_cast<std::uint32_t>(left < block.size() ? left : std::uint64_t{block.size()});
    const std::uint32_t got = file.Read(block.data(), want);
    // The file ended before the asked length; without this return the loop would never finish.
    if (got == 0)
      return std::nullopt;
    hash.Add(block.data(), got);
  }
  return hash.Digest();
}

}  // namespace

bool HoldsContent(const std::string& path, const TReportContent& content,
                  const TFileIdentity* opened) {
  const std::optional<TFileFacts> facts = FactsAt(path);
  if (!facts.has_value() || facts->Size != content.Size)
    return false;
  if (opened != nullptr && facts->Identity == *opened)
    return true;
  // An empty digest compares unequal, so a file that ends too soon is no match.
  return DigestOf(path, content.Read.Bytes) == content.Read;
}

}  // namespace ern
