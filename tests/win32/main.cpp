// The Win32 window's tests: every message box that a test does not expect fails it and is closed,
// so that no test waits for a user.
#include <gtest/gtest.h>

#include "tests/win32/win32_support.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  ern::test::BoxWatch::Install();
  return RUN_ALL_TESTS();
}
