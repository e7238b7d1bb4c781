// A test over the mixed scenario laid out in a working folder of its own.
#pragma once

#include <gtest/gtest.h>

#include "tests/reliability/reliability_support.h"

namespace ern::test {

class TLaidScenario : public testing::Test {
 protected:
  void SetUp() override { Lay(scenario_); }
  TWorkFolder folder_;
  TScenario scenario_ = MixedScenario();
};

}  // namespace ern::test
