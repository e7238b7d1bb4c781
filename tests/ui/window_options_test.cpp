// The window program's command line as both faces read it.
#include "ui/window_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ern::test {
namespace {

struct OptionsCase {
  // Ends the name of the test, so it must differ from case to case and hold only letters, digits
  // and underscores.
  const char* name;
  std::vector<std::string> args;
  // Empty when no folder was taken, which is not the same as a folder with an empty name: that one
  // is an error.
  std::optional<std::string> folder;
  bool help;
  bool version;
  // Empty when the arguments are right. An error does not blank the other fields, so they are
  // given for wrong arguments too.
  std::string error;
};

class WindowOptions : public testing::TestWithParam<OptionsCase> {};

// All four fields are compared in every case, so a case also fails on a field that should have
// been left alone.
TEST_P(WindowOptions, ReadsTheArguments) {
  const OptionsCase& c = GetParam();
  const ui::TWindowOptions options = ui::ParseWindowOptions(c.args);
  EXPECT_EQ(options.Folder, c.folder);
  EXPECT_EQ(options.Help, c.help);
  EXPECT_EQ(options.Version, c.version);
  EXPECT_EQ(options.Error, c.error);
}

// Reading keeps what came before an error: in UnknownAfterHelp help stays set, but the version
// asked for after "-x" is not, and in TwoFolders the first folder stays. Only the first "--" ends
// the options; whatever follows it is a folder, even "--help".
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowOptions,
    testing::Values(
        OptionsCase{"Nothing", {}, std::nullopt, false, false, ""},
        OptionsCase{"Folder", {"/data/ern"}, "/data/ern", false, false, ""},
        OptionsCase{"Help", {"--help"}, std::nullopt, true, false, ""},
        OptionsCase{"ShortHelp", {"-h"}, std::nullopt, true, false, ""},
        OptionsCase{"VersionAndFolder", {"--version", "d"}, "d", false, true, ""},
        OptionsCase{"LoneDashIsAFolder", {"-"}, "-", false, false, ""},
        OptionsCase{"AfterTheEndOfOptions", {"--", "--help"}, "--help", false, false, ""},
        OptionsCase{"SecondEndOfOptionsIsAFolder", {"--", "--"}, "--", false, false, ""},
        OptionsCase{
            "Unknown", {"--mode"}, std::nullopt, false, false, "неизвестный параметр «--mode»"},
        OptionsCase{"UnknownAfterHelp",
                    {"--help", "-x", "--version"},
                    std::nullopt,
                    true,
                    false,
                    "неизвестный параметр «-x»"},
        OptionsCase{"TwoFolders", {"a", "b"}, "a", false, false, "папка задана дважды: «a» и «b»"},
        OptionsCase{"EmptyFolder", {""}, std::nullopt, false, false, "пустое имя папки"}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace ern::test
