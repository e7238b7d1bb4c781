// The pseudo-random generator that chooses the slot to replace: one state for the whole process,
// 0 when the program starts and never reseeded, so successive runs continue one sequence.
// A draw with bound n: state := state * 134775813 + 1 (mod 2^32), then the upper half of
// state * n, so 0 <= draw < n.
#pragma once

#include <cstdint>

namespace ern {

std::uint32_t DrawRandom(std::uint32_t bound);
std::uint32_t RandomState();
// For tests: puts the generator into a known state (0 is the state at program start).
void SetRandomState(std::uint32_t state);

}  // namespace ern
