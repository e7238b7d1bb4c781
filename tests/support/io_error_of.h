// The IoError that an action raises, for the tests that look at what a failure says.
#pragma once

#include <optional>

#include "files/io_error.h"

namespace ern::test {

// What action raised; none where it raised no IoError (another exception passes through).
template <class Action>
std::optional<IoError> IoErrorOf(Action&& action) {
  try {
    action();
  } catch (const IoError& e) {
    return e;
  }
  return std::nullopt;
}

}  // namespace ern::test
