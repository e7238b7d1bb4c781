// The window program's command line, as a process: --version and --help answer on standard
// output and open no window; wrong arguments say why on standard error and end with 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/batch/process.h"

namespace ern::test {
namespace {

std::string WindowProgram() {
  std::string path = ERN_WINDOW_PROGRAM;
#ifdef ERN_HOST_FILES_DRIVE
  std::replace(path.begin(), path.end(), '/', '\\');
  path = ERN_HOST_FILES_DRIVE + path;
#endif
  return path;
}

TEST(WindowCommandLine, VersionIsTheProjectsOne) {
  const TProcessResult run = RunProcess(WindowProgram(), {"--version"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "ern " ERN_EXPECTED_VERSION "\n");
  EXPECT_EQ(run.Err, "");
}

TEST(WindowCommandLine, HelpNamesTheFolderArgumentAndTheVersion) {
  const TProcessResult run = RunProcess(WindowProgram(), {"--help"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_TRUE(run.Out.starts_with("Использование: ern [ПАПКА]\n")) << run.Out;
  EXPECT_TRUE(run.Out.ends_with("Версия " ERN_EXPECTED_VERSION ".\n")) << run.Out;
  EXPECT_EQ(run.Err, "");
}

TEST(WindowCommandLine, WrongArgumentsEndWithTwoAndSayWhy) {
  const TProcessResult run = RunProcess(WindowProgram(), {"--mode", "date"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_TRUE(run.Err.find("ern: неизвестный параметр «--mode»\nИспользование: ern") !=
              std::string::npos)
      << run.Err;
}

}  // namespace
}  // namespace ern::test
