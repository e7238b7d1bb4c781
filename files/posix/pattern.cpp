/*
 * Tries the pattern as written first, and only where that fails tries it again without its final
 * ".*" or ".".
 */
#include "files/posix/pattern.h"

#include "files/cp1251.h"

namespace ern::posix {

namespace {

// "*" and "?" alone, without the special endings: one pass that goes back to the last "*" on a
// mismatch.
bool Glob(std::string_view p, std::string_view n) {
  std::size_t pi = 0, ni = 0;
  std::size_t star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (pi < p.size() &&
               (p[pi] == '?' || cp1251::ToUpper(p[pi]) == cp1251::ToUpper(n[ni]))) {
      ++pi;
      ++ni;
    } else if (star != std::string_view::npos) {
      // The last "*" takes one more character and the rest is tried again: "*ab" on "aab" fails at
      // the second "a", then matches from there.
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*')
    ++pi;
  return pi == p.size();
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (Glob(pattern, name))
    return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  }
  // "*." takes "readme" but not "a.txt"; a pattern of dots alone gets no second try.
  if (!pattern.empty() && pattern.back() == '.' && pattern.find_first_not_of('.') != pattern.npos) {
    return name.find('.') == name.npos && Glob(pattern.substr(0, pattern.size() - 1), name);
  }
  return false;
}

}  // namespace ern::posix
