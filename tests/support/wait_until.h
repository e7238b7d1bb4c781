// Waiting for what another process does, for the tests that run programs beside each other.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace ern::test {

// Looks every 20 ms whether done() holds, at most `limit`; false where it never did.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace ern::test
