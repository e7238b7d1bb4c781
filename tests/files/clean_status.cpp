// Every test starts with no pending IoStatus, whatever the test before it left.
#include <gtest/gtest.h>

#include "files/io_error.h"

namespace ern {
namespace {

class CleanStatus : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { IoStatus(); }
};

const bool kInstalled = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new CleanStatus);
  return true;
}();

}  // namespace
}  // namespace ern
