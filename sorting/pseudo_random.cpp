/*
 * Each draw advances one shared state, so the order of calls decides the results.
 */
#include "sorting/pseudo_random.h"

namespace ern {

namespace {

std::uint32_t random_state = 0;

}  // namespace

std::uint32_t DrawRandom(std::uint32_t bound) {
  random_state = random_state * 134775813u + 1u;
  // The product needs 64 bits: state 2147483648 with bound 20 gives 10.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(random_state) * bound) >> 32);
}

std::uint32_t RandomState() {
  return random_state;
}

void SetRandomState(std::uint32_t state) {
  random_state = state;
}

}  // namespace ern
