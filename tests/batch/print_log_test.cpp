// The log of ern-batch into a file or a pipe: a line printed reaches its reader within a moment,
// also where no further line follows it (a long report, a stalled pipe).
#include "batch/print_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/work_folder.h"

namespace ern::test {
namespace {

// The size of the file once it has reached size, or what it has when the deadline passes.
std::uintmax_t SizeWithin(const std::filesystem::path& path, std::uintmax_t size,
                          std::chrono::seconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  std::uintmax_t now = 0;
  while ((now = std::filesystem::file_size(path)) < size &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return now;
}

TEST(PrintLog, ALineReachesTheFileWithoutTheNextOne) {
  TWorkFolder folder;
  const std::filesystem::path path = folder.Root() / "log.txt";
  std::FILE* out = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(out, nullptr);
  {
    batch::TPrintLog log(out);
    log.Append("first");
    EXPECT_EQ(SizeWithin(path, 6, std::chrono::seconds(10)), 6u);
    // Lines that come close together go out together, and are not held back either.
    log.Append("second");
    log.Append("third");
    EXPECT_EQ(SizeWithin(path, 19, std::chrono::seconds(10)), 19u);
    EXPECT_FALSE(log.Failed());
  }
  std::fclose(out);
}

}  // namespace
}  // namespace ern::test
