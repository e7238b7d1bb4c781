// Folders: the attribute filter of the listing, the start codes, FolderExists and CreateFolder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "files/folders.h"
#include "files/texts.h"
#include "tests/support/work_folder.h"

namespace ern {
namespace {

using test::Exists;
using test::MakeFolders;
using test::TWorkFolder;
using test::U;
using test::W;
using test::WriteBytes;

// Checks folder listing, FolderExists and CreateFolder against real entries in a work folder. A
// listing test creates files and folders, then List drives one ListFolder through Start, Next and
// End and gathers the outcome in a Listed, which Names and Sorted reduce to something comparable.
// Paths are relative, so they resolve inside the fixture's work folder. Cyrillic paths handed to
// the code under test are _w literals with backslashes, while those used to set up the disk go
// through U and take forward slashes.
struct Listed {
  // Begins as a value other than 0, so a Listed that was never filled cannot pass for a successful
  // start.
  WinError start{~0u};
  std::vector<TFolderEntry> entries;
};

Listed List(std::string_view pattern, std::uint32_t accepted) {
  Listed out;
  ListFolder listing;
  TFolderEntry e;
  out.start = listing.Start(pattern, accepted, &e);
  // Start already delivers the first entry, so each pass stores e before asking Next for another.
  // Any code other than 0 ends the loop, and only Start's code is kept for the caller.
  for (WinError code = out.start; !code; code = listing.Next(&e)) {
    out.entries.push_back(e);
  }
  listing.End();
  return out;
}

std::vector<std::string> Names(const Listed& l) {
  std::vector<std::string> names;
  for (const auto& e : l.entries)
    names.push_back(e.Name);
  return names;
}

// Takes its vector by value, so the listing's own order survives in the caller. Comparison is by
// byte: "B" comes before "a.txt", and "." before both.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The on-disk path of a UTF-8 test path, on Windows too (where a narrow path means the ANSI code
// page).
std::filesystem::path Native(const std::string& utf8) {
  // The copy into a char8_t string makes the path constructor read the bytes as UTF-8.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void MakeReadOnly(const std::string& path) {
  namespace fs = std::filesystem;
  fs::permissions(Native(path),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// A hidden entry: its name begins with "." (which is what hides it on Linux), and on Windows it
// carries the attribute as well.
void MakeHidden([[maybe_unused]] const std::string& path) {
#ifdef _WIN32
  const std::wstring wide = Native(path).wstring();
  // SetFileAttributesW replaces the whole set, so the present attributes are read first and the
  // hidden bit is added to them.
  SetFileAttributesW(wide.c_str(), GetFileAttributesW(wide.c_str()) | FILE_ATTRIBUTE_HIDDEN);
#endif
}

class Folders : public testing::Test {
 protected:
  TWorkFolder folder_;
};

TEST_F(Folders, FoldersAcceptedGivesDotsFilesAndFoldersButNoHiddenOnes) {
  WriteBytes("a.txt", "a");
  MakeFolders("B");
  MakeFolders(".H");
  MakeHidden(".H");
  // The accepted mask widens the listing and does not select by it: with kFolder the plain file
  // a.txt still comes back. "*.*" also matches B, a name without a dot.
  const Listed l = List("*.*", attr::kFolder);
  ASSERT_EQ(l.start, 0);
  EXPECT_EQ(Sorted(Names(l)), (std::vector<std::string>{".", "..", "B", "a.txt"}));
  for (const auto& e : l.entries) {
    const bool folder = e.Name != "a.txt";
    EXPECT_EQ((e.Attributes & attr::kFolder) != 0, folder) << e.Name;
    EXPECT_EQ(e.Attributes & attr::kHidden, 0u) << e.Name;
  }
  // .H is both a folder and hidden, so it appears only once both bits are accepted.
  EXPECT_EQ(Sorted(Names(List("*.*", attr::kFolder | attr::kHidden))),
            (std::vector<std::string>{".", "..", ".H", "B", "a.txt"}));
}

TEST_F(Folders, ReportFilesWithAcceptedZero) {
  WriteBytes(U("ОТЧЕТЫ"_w) + "/X.RPT", "x");
  WriteBytes(U("ОТЧЕТЫ"_w) + "/y.rpt", "y");
  MakeReadOnly(U("ОТЧЕТЫ"_w) + "/y.rpt");
  MakeFolders(U("ОТЧЕТЫ"_w) + "/z.rpt");
  WriteBytes(U("ОТЧЕТЫ"_w) + "/.hidden.rpt", "h");
  MakeHidden(U("ОТЧЕТЫ"_w) + "/.hidden.rpt");
  WriteBytes(U("ОТЧЕТЫ"_w) + "/other.txt", "o");
  // With nothing accepted, z.rpt drops out as a folder, .hidden.rpt as hidden and other.txt by its
  // name. The read-only y.rpt needs no bit to be listed, and X.RPT matches in spite of its case.
  const Listed l = List("ОТЧЕТЫ\\*.rpt"_w, 0);
  ASSERT_EQ(l.start, 0);
  EXPECT_EQ(Sorted(Names(l)), (std::vector<std::string>{"X.RPT", "y.rpt"}));
  for (const auto& e : l.entries) {
    EXPECT_EQ(e.Attributes & attr::kArchive, attr::kArchive);
    EXPECT_EQ(e.Attributes & attr::kReadOnly, e.Name == "y.rpt" ? attr::kReadOnly : 0u);
  }
}

TEST_F(Folders, StartCodes) {
  MakeFolders("only_folders/sub");
  WriteBytes("files/a.txt", "a");
  WriteBytes("hidden/.a.rpt", "a");
  MakeHidden("hidden/.a.rpt");
  EXPECT_EQ(List("ОТЧЕТЫ\\*.rpt"_w, 0).start, 3);     // the folder is missing
  EXPECT_EQ(List("files\\*.rpt", 0).start, 2);        // no name matches
  EXPECT_EQ(List("hidden\\*.rpt", 0).start, 18);      // matched, all filtered
  EXPECT_EQ(List("only_folders\\*.*", 0).start, 18);  // ".", ".." and sub are folders
  // Code 3 also covers a path whose parent is missing too, and accepting folders does not change
  // it.
  EXPECT_EQ(List("missing\\deeper\\*.*", attr::kFolder).start, 3);
}

TEST_F(Folders, ListingFollowsTheFileSystemsOrderAndTakesNoSortingStep) {
  for (const char* n : {"c.rpt", "a.rpt", "b.rpt", "e.rpt", "d.rpt"})
    WriteBytes(n, "x");
  // The order is the folder's own: readdir's, not the alphabet's.
  std::vector<std::string> disk;
  // directory_iterator leaves out "." and "..", and "*.rpt" does not match them either, so both
  // lists hold the same names and can be compared unsorted.
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    disk.push_back(e.path().filename().string());
  }
  EXPECT_EQ(Names(List("*.rpt", 0)), disk);
}

TEST_F(Folders, EndAfterAFailedStartDoesNothingAndAListingCanBeStartedAgain) {
  WriteBytes("a.txt", "a");
  ListFolder listing;
  TFolderEntry e;
  EXPECT_EQ(listing.Start("*.rpt", 0, &e), 2);
  listing.End();
  listing.End();
  // Only failure is required here, not a particular code, since no listing is under way.
  EXPECT_NE(listing.Next(&e), 0);
  ASSERT_EQ(listing.Start("*.txt", 0, &e), 0);
  EXPECT_EQ(e.Name, "a.txt");
  // a.txt is the single match, so the next step gives 18, and asking again keeps giving 18.
  EXPECT_EQ(listing.Next(&e), 18);
  EXPECT_EQ(listing.Next(&e), 18);
  listing.End();
}

TEST_F(Folders, CyrillicNamesMatchWithoutRegardToCase) {
  WriteBytes(U("отчеты"_w) + "/" + U("Файл.RPT"_w), "x");
  // Both parts of the path differ in case from the disk: the folder was created in lower case and
  // the file with a mixed-case name.
  const Listed l = List("ОТЧЕТЫ\\ФАЙЛ.rpt"_w, 0);
  ASSERT_EQ(l.start, 0);
  ASSERT_EQ(l.entries.size(), 1u);
  EXPECT_EQ(l.entries[0].Name, "Файл.RPT"_w);  // as the file system stores it
  EXPECT_TRUE(FolderExists("ОТЧЕТЫ"_w));
  EXPECT_TRUE(FolderExists("Отчеты\\"_w));
}

TEST_F(Folders, FolderExists) {
  EXPECT_FALSE(FolderExists("ОТЧЕТЫ\\Новые\\"_w));
  MakeFolders(U("ОТЧЕТЫ"_w));
  // From here the name exists but belongs to a file, which must answer false with or without the
  // trailing backslash.
  WriteBytes(U("ОТЧЕТЫ"_w) + "/" + U("Новые"_w), "a file");
  EXPECT_FALSE(FolderExists("ОТЧЕТЫ\\Новые\\"_w));
  EXPECT_FALSE(FolderExists("ОТЧЕТЫ\\Новые"_w));
  EXPECT_TRUE(FolderExists("ОТЧЕТЫ"_w));
  EXPECT_TRUE(FolderExists("ОТЧЕТЫ\\"_w));
  MakeFolders(U("ОТЧЕТЫ"_w) + "/" + U("Старые"_w));
  EXPECT_TRUE(FolderExists("ОТЧЕТЫ\\Старые\\"_w));
  EXPECT_TRUE(FolderExists("ОТЧЕТЫ\\СТАРЫЕ"_w));
  EXPECT_TRUE(FolderExists("."));
  EXPECT_FALSE(FolderExists(""));
  // A 300-character name, longer than the 255 that common file systems allow, gives a plain false.
  EXPECT_FALSE(FolderExists(std::string(300, 'a')));
}

TEST_F(Folders, CreateFolder) {
  EXPECT_FALSE(CreateFolder("ОТЧЕТЫ\\Новые\\"_w));  // parent missing
  // The refused call must not have created the missing parent on its way.
  EXPECT_TRUE(test::Entries(".").empty());
  EXPECT_TRUE(CreateFolder("ОТЧЕТЫ"_w));
  EXPECT_TRUE(CreateFolder("ОТЧЕТЫ\\Новые\\"_w));
  EXPECT_EQ(test::Entries(U("ОТЧЕТЫ"_w)), (std::vector<std::string>{U("Новые"_w)}));
  EXPECT_FALSE(CreateFolder("ОТЧЕТЫ\\Новые\\"_w));  // exists already
  EXPECT_FALSE(CreateFolder("отчеты\\НОВЫЕ"_w));    // exists in another case
  WriteBytes(U("ОТЧЕТЫ"_w) + "/file", "x");
  EXPECT_FALSE(CreateFolder("ОТЧЕТЫ\\FILE"_w));  // a file of that name
  // The three refused calls added nothing: no second folder in another case, and the file is still
  // there.
  EXPECT_EQ(test::Entries(U("ОТЧЕТЫ"_w)), (std::vector<std::string>{"file", U("Новые"_w)}));
  EXPECT_EQ(IoStatus(), 0);  // folder operations report by their result alone
}

}  // namespace
}  // namespace ern
