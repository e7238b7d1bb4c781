// The generator that chooses the slot to replace: its sequence from the program's start, one step
// of the state per draw whatever the bound, and draws that stay below their bound.
#include "sorting/pseudo_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace ern::test {
namespace {

// Puts the generator back as the tests found it: other tests count on its state.
class PseudoRandom : public testing::Test {
 protected:
  void SetUp() override { saved_ = RandomState(); }
  void TearDown() override { SetRandomState(saved_); }

 private:
  std::uint32_t saved_ = 0;
};

TEST_F(PseudoRandom, TheFirstDrawsFromTheProgramsStart) {
  SetRandomState(0);
  std::vector<std::uint32_t> draws;
  for (int i = 0; i < 10; ++i)
    draws.push_back(DrawRandom(20));
  EXPECT_EQ(draws, (std::vector<std::uint32_t>{0, 0, 17, 4, 5, 13, 6, 3, 7, 8}));
}

// A draw moves the state one step, whatever its bound: the sequence of states is the same for
// every use of the generator.
TEST_F(PseudoRandom, EveryDrawIsOneStepOfTheState) {
  const struct {
    std::uint32_t Before;
    std::uint32_t After;  // Before * 134775813 + 1 (mod 2^32)
  } kSteps[] = {{0, 1}, {1, 134775814}, {0xFFFFFFFFu, 4160191484u}, {0x80000000u, 0x80000001u}};
  for (const auto& step : kSteps) {
    for (const std::uint32_t bound : {1u, 20u, 0xFFFFFFFFu}) {
      SetRandomState(step.Before);
      DrawRandom(bound);
      EXPECT_EQ(RandomState(), step.After) << step.Before << ", bound " << bound;
    }
  }
}

// The upper half of state * bound: always below the bound, and with bound 20 every slot of 0 to
// 19 comes up, none above.
TEST_F(PseudoRandom, DrawsStayBelowTheirBound) {
  SetRandomState(12345);
  for (const std::uint32_t bound : {1u, 2u, 20u, 1000u}) {
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
      const std::uint32_t draw = DrawRandom(bound);
      ASSERT_LT(draw, bound);
      seen.insert(draw);
    }
    if (bound <= 20) {
      EXPECT_EQ(seen.size(), bound);
    }
  }
}

}  // namespace
}  // namespace ern::test
