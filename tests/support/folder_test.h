// A test of a table's cases, each case run in a fresh working folder of its own.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/work_folder.h"

namespace ern::test {

template <class Case>
class TFolderTestWithParam : public testing::TestWithParam<Case> {
 protected:
  TWorkFolder folder_;
};

}  // namespace ern::test
