// The identity of a file: what the recovery uses to tell a report from another file of the same
// name, on every platform.
#include <gtest/gtest.h>

#include <string>

#include "files/platform.h"
#include "tests/support/work_folder.h"

namespace ern {
namespace {

using test::MakeFolders;
using test::TWorkFolder;
using test::W;
using test::WriteBytes;

struct Identified {
  WinError Error;
  TFileIdentity Identity;
  std::uint64_t Size = 0;
};

Identified Identify(const std::string& utf8_path) {
  Identified out;
  TFileFacts facts;
  out.Error = ActivePlatform().Identify(W(utf8_path), &facts);
  out.Identity = facts.Identity;
  out.Size = facts.Size;
  return out;
}

TEST(TFileIdentity, FollowsTheFileNotTheName) {
  TWorkFolder folder;
  MakeFolders("ОТЧЕТЫ/Старые");
  WriteBytes("ОТЧЕТЫ/отчет.rpt", "abcdef");
  WriteBytes("ОТЧЕТЫ/другой.rpt", "abcdef");

  const Identified report = Identify("ОТЧЕТЫ\\отчет.rpt");
  ASSERT_EQ(report.Error, 0u);
  EXPECT_EQ(report.Size, 6u);
  // Any spelling of the name: the same file.
  EXPECT_EQ(Identify("ОТЧЕТЫ\\ОТЧЕТ.RPT").Identity, report.Identity);
  // Another file with the same bytes: another identity.
  EXPECT_NE(Identify("ОТЧЕТЫ\\другой.rpt").Identity, report.Identity);
  // A moved file keeps its identity under its new name.
  ASSERT_EQ(ActivePlatform().Move(W("ОТЧЕТЫ\\отчет.rpt"), W("ОТЧЕТЫ\\Старые\\отчет.rpt")), 0u);
  EXPECT_EQ(Identify("ОТЧЕТЫ\\Старые\\отчет.rpt").Identity, report.Identity);
  // A new file under the old name is another file.
  WriteBytes("ОТЧЕТЫ/отчет.rpt", "x");
  const Identified newcomer = Identify("ОТЧЕТЫ\\отчет.rpt");
  EXPECT_NE(newcomer.Identity, report.Identity);
  EXPECT_EQ(newcomer.Size, 1u);
}

TEST(TFileIdentity, MissingPathsAndFoldersFailAsAttributesDo) {
  TWorkFolder folder;
  MakeFolders("ОТЧЕТЫ");
  EXPECT_EQ(Identify("ОТЧЕТЫ\\нет.rpt").Error, winerr::kFileNotFound);
  EXPECT_EQ(Identify("НЕТ\\нет.rpt").Error, winerr::kPathNotFound);
  EXPECT_EQ(Identify("ОТЧЕТЫ").Error, winerr::kAccessDenied);
}

}  // namespace
}  // namespace ern
