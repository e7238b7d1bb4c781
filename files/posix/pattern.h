// The wildcard match of the POSIX platform's folder listing (Linux has no listing by pattern).
#pragma once

#include <string_view>

namespace ern::posix {

// Whether a Windows-1251 name matches a wildcard pattern as the folder listing matches it: "*"
// any run, "?" one character, letters without regard to case, a final ".*" also matching names
// without a dot (so "*.*" matches every name) and a final "." matching names without a dot.
bool MatchesPattern(std::string_view pattern, std::string_view name);

}  // namespace ern::posix
