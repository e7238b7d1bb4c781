// The Windows attribute bits of a Linux folder entry: folder or archive by its type, read-only
// where its owner may not write it, hidden where its name begins with "." (as Linux hides).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

namespace ern::posix {

// The attributes of the entry of that name (Windows-1251) with that stat.
std::uint32_t AttributesOf(const struct stat& st, std::string_view name);

}  // namespace ern::posix
