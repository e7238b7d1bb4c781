// The working folder of the window, decided before FormCreate: the argument, the current folder
// where it looks like a working folder, the folder remembered from an earlier start, the dialog.
#include "ui/work_folder.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ern_version.h"
#include "files/cp1251.h"
#include "tests/support/work_folder.h"
#include "ui/window_start.h"

namespace ern::test {
namespace {

namespace fs = std::filesystem;
using ui::TFolderSource;

fs::path Native(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The dialog answers from a list (nothing once it is used up: cancelled) and records where it
// opened; the boxes are recorded.
class TFakeDialog : public ui::TFolderDialog {
 public:
  std::optional<fs::path> AskFolder(const fs::path& start) override {
    Starts.push_back(start);
    if (Answers.empty())
      return std::nullopt;
    fs::path answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  void ShowBox(const ui::TMessageBox& box) override { Boxes.push_back(box); }

  std::deque<fs::path> Answers;
  std::vector<fs::path> Starts;
  std::vector<ui::TMessageBox> Boxes;
};

class TFakeStore : public ui::TFolderStore {
 public:
  std::optional<fs::path> Load() override { return Saved; }
  void Save(const fs::path& folder) override {
    Saved = folder;
    ++Saves;
  }

  std::optional<fs::path> Saved;
  int Saves = 0;
};

class TFakeConsole : public ui::TConsole {
 public:
  void Print(std::string_view utf8_text, bool error) override { (error ? Err : Out) += utf8_text; }
  std::string Out;
  std::string Err;
};

// A scratch folder with a "home" that holds nothing of the system and a working folder "работа".
class WorkFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    MakeFolders("home/Документы");
    MakeFolders("работа/ОТЧЕТЫ");
    home_ = fs::current_path() / "home";
    work_ = fs::current_path() / Native("работа");
    fs::current_path(home_);
  }

  bool InFolder(const fs::path& folder) const { return fs::equivalent(fs::current_path(), folder); }

  TFolderSource Enter(const std::optional<fs::path>& argument = std::nullopt) {
    return ui::TWorkFolderChoice(dialog_, store_).Enter(argument);
  }

  // After Enter: the program stands in the folder, the dialog was opened `asked` times in all
  // and the store saved `saves` times, and no box was shown.
  void ExpectEnteredWithoutBoxes(const fs::path& folder, std::size_t asked, int saves) const {
    EXPECT_TRUE(InFolder(folder));
    EXPECT_EQ(dialog_.Starts.size(), asked);
    EXPECT_EQ(store_.Saves, saves);
    EXPECT_TRUE(dialog_.Boxes.empty());
  }

  TWorkFolder scratch_;
  fs::path home_;
  fs::path work_;
  TFakeDialog dialog_;
  TFakeStore store_;
};

TEST_F(WorkFolderTest, FirstStartInTheHomeFolderAsksOnceThenGoesStraightToTheFolder) {
  dialog_.Answers.push_back(work_);
  EXPECT_EQ(Enter(), TFolderSource::Chosen);
  EXPECT_TRUE(InFolder(work_));
  ASSERT_EQ(dialog_.Starts.size(), 1u);
  EXPECT_TRUE(fs::equivalent(dialog_.Starts[0], home_));  // it opens where the program stands
  ASSERT_TRUE(store_.Saved.has_value());
  EXPECT_TRUE(store_.Saved->is_absolute());
  EXPECT_TRUE(fs::equivalent(*store_.Saved, work_));

  // The next start from the menu, in the home folder again.
  fs::current_path(home_);
  EXPECT_EQ(Enter(), TFolderSource::Remembered);
  ExpectEnteredWithoutBoxes(work_, 1, 1);
}

TEST_F(WorkFolderTest, ArgumentWinsOverEverythingAndIsNotRemembered) {
  store_.Saved = home_;
  MakeFolders("ОТЧЕТЫ");  // the home folder looks like a working folder too
  EXPECT_EQ(Enter(Native("../работа")), TFolderSource::Argument);
  EXPECT_TRUE(InFolder(work_));
  EXPECT_EQ(store_.Saves, 0);
  EXPECT_TRUE(dialog_.Starts.empty());
  EXPECT_TRUE(dialog_.Boxes.empty());
}

struct RefusedCase {
  const char* name;
  const char* argument;  // relative to the home folder
  const char* line;      // the last line of the box
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedArgumentTest : public WorkFolderTest,
                            public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedArgumentTest, ShowsWhyAndDoesNothingElse) {
  WriteBytes("заметки.txt", "");
  store_.Saved = work_;
  EXPECT_EQ(Enter(Native(GetParam().argument)), TFolderSource::Refused);
  EXPECT_TRUE(InFolder(home_));
  EXPECT_TRUE(dialog_.Starts.empty());
  EXPECT_EQ(store_.Saves, 0);
  ASSERT_EQ(dialog_.Boxes.size(), 1u);
  EXPECT_EQ(dialog_.Boxes[0].Icon, ui::TBoxIcon::Stop);
  EXPECT_EQ(U(dialog_.Boxes[0].Caption), "ЭРН - Обработка отчетов ВЕЛТ");
  EXPECT_EQ(U(dialog_.Boxes[0].Text), std::string("Не удается открыть рабочую папку.\n") +
                                          GetParam().argument + "\n" + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RefusedArgumentTest,
    testing::Values(
        RefusedCase{"Missing", "Рабочая папка",
                    "Такой папки нет. Проверьте имя папки и запустите программу снова."},
        RefusedCase{"AFile", "заметки.txt",
                    "Это файл, а не папка. Проверьте имя папки и запустите программу "
                    "снова."}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// What makes the current folder a working folder: "ОТЧЕТЫ", or a folder of the listing with a
// file "pasport.dat". Where it is one, nothing is asked and nothing remembered is used.
struct CurrentCase {
  const char* name;
  std::vector<const char*> folders;  // made in the current folder
  std::vector<const char*> files;
  bool looks_like_work_folder;
  friend void PrintTo(const CurrentCase& c, std::ostream* os) { *os << c.name; }
};

class CurrentFolderTest : public WorkFolderTest, public testing::WithParamInterface<CurrentCase> {};

TEST_P(CurrentFolderTest, IsKeptOnlyWhereItLooksLikeAWorkingFolder) {
  for (const char* folder : GetParam().folders)
    MakeFolders(folder);
  for (const char* file : GetParam().files)
    WriteBytes(file, "Site=Северная\r\n");
  store_.Saved = work_;
  EXPECT_EQ(ui::LooksLikeWorkFolder(), GetParam().looks_like_work_folder);
  if (GetParam().looks_like_work_folder) {
    EXPECT_EQ(Enter(), TFolderSource::Current);
    EXPECT_TRUE(InFolder(home_));
  } else {
    EXPECT_EQ(Enter(), TFolderSource::Remembered);
    EXPECT_TRUE(InFolder(work_));
  }
  EXPECT_TRUE(dialog_.Starts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CurrentFolderTest,
    testing::Values(CurrentCase{"Reports", {"ОТЧЕТЫ"}, {}, true},
                    CurrentCase{"ReportsInAnotherCase", {"отчеты"}, {}, true},
                    CurrentCase{"ExchangeFolder", {}, {"Северная/pasport.dat"}, true},
                    CurrentCase{
                        "ExchangeFolderWithCapitalName", {}, {"Северная/PASPORT.DAT"}, true},
                    CurrentCase{"Nothing", {"Музыка"}, {"Музыка/песня.mp3"}, false},
                    CurrentCase{"ReportsAFile", {}, {"ОТЧЕТЫ"}, false},
                    CurrentCase{"PassportAFolder", {"Северная/pasport.dat"}, {}, false},
                    CurrentCase{"PassportOfNoFolder", {}, {"pasport.dat.bak"}, false}),
    [](const testing::TestParamInfo<CurrentCase>& info) { return std::string(info.param.name); });

#ifndef _WIN32
// On Linux a name that begins with "." is hidden, and the discovery does not list it.
TEST_F(WorkFolderTest, HiddenExchangeFolderDoesNotCount) {
  WriteBytes(".Северная/pasport.dat", "Site=Северная\r\n");
  EXPECT_FALSE(ui::LooksLikeWorkFolder());
}
#endif

TEST_F(WorkFolderTest, RememberedFolderThatIsGoneAsksAgain) {
  store_.Saved = fs::current_path().parent_path() / "переехала";
  dialog_.Answers.push_back(work_);
  EXPECT_EQ(Enter(), TFolderSource::Chosen);
  EXPECT_TRUE(InFolder(work_));
  EXPECT_EQ(dialog_.Starts.size(), 1u);
  EXPECT_TRUE(fs::equivalent(*store_.Saved, work_));
  EXPECT_TRUE(dialog_.Boxes.empty());
}

TEST_F(WorkFolderTest, CancelledDialogLeavesTheCurrentFolderAndRemembersNothing) {
  EXPECT_EQ(Enter(), TFolderSource::Kept);
  ExpectEnteredWithoutBoxes(home_, 1, 0);
}

TEST_F(WorkFolderTest, ChosenFolderThatCannotBeEnteredIsShownAndTheDialogComesAgain) {
  WriteBytes("заметки.txt", "");
  dialog_.Answers.push_back(home_ / Native("заметки.txt"));
  dialog_.Answers.push_back(work_);
  EXPECT_EQ(Enter(), TFolderSource::Chosen);
  EXPECT_TRUE(InFolder(work_));
  EXPECT_EQ(dialog_.Starts.size(), 2u);
  ASSERT_EQ(dialog_.Boxes.size(), 1u);
  const std::string text = U(dialog_.Boxes[0].Text);
  EXPECT_TRUE(text.starts_with("Не удается открыть рабочую папку.\n")) << text;
  EXPECT_TRUE(text.ends_with("заметки.txt\nЭто файл, а не папка. Выберите другую папку.")) << text;
  EXPECT_TRUE(fs::equivalent(*store_.Saved, work_));
}

TEST(ShownPath, KeepsWindows1251AndMarksWhatItLacks) {
  EXPECT_EQ(U(ui::ShownPath(Native("D:/Рабочая папка/ЭРН"))), "D:/Рабочая папка/ЭРН");
  EXPECT_EQ(U(ui::ShownPath(Native("/srv/日本/ern"))),
            "/srv/?"
            "?/ern");
}

// The command line of the window, as both faces read it before the window.
class StartWindowTest : public WorkFolderTest {
 protected:
  std::optional<int> Start(const std::vector<std::string>& args) {
    return ui::StartWindow(args, console_, dialog_, store_);
  }
  TFakeConsole console_;
};

TEST_F(StartWindowTest, HelpAndVersionAnswerWithoutTouchingTheFolder) {
  EXPECT_EQ(Start({"--version"}), 0);
  EXPECT_EQ(console_.Out, "ern " ERN_VERSION "\n");
  console_.Out.clear();
  EXPECT_EQ(Start({"--help"}), 0);
  EXPECT_TRUE(console_.Out.starts_with("Использование: ern [ПАПКА]\n")) << console_.Out;
  EXPECT_TRUE(console_.Out.ends_with("Версия " ERN_VERSION ".\n")) << console_.Out;
  EXPECT_EQ(console_.Err, "");
  EXPECT_TRUE(InFolder(home_));
  EXPECT_TRUE(dialog_.Starts.empty());
}

struct WrongCase {
  std::vector<std::string> args;
  const char* error;
};

TEST_F(StartWindowTest, WrongArgumentsSayWhyOnStandardErrorAndEndWithTwo) {
  const std::vector<WrongCase> cases = {
      {{"--mode", "date"}, "ern: неизвестный параметр «--mode»\n"},
      {{"а", "б"}, "ern: папка задана дважды: «а» и «б»\n"},
      {{""}, "ern: пустое имя папки\n"},
  };
  for (const WrongCase& c : cases) {
    console_.Err.clear();
    EXPECT_EQ(Start(c.args), 2);
    EXPECT_TRUE(console_.Err.starts_with(std::string(c.error) + "Использование: ern"))
        << console_.Err;
  }
  EXPECT_EQ(console_.Out, "");
  EXPECT_TRUE(InFolder(home_));
  EXPECT_TRUE(dialog_.Starts.empty());
}

TEST_F(StartWindowTest, FolderArgumentIsEnteredAndARefusedOneEndsWithTwo) {
  EXPECT_EQ(Start({"--", "../работа"}), std::nullopt);
  EXPECT_TRUE(InFolder(work_));
  fs::current_path(home_);
  EXPECT_EQ(Start({"-"}), 2);  // a folder named "-", which is missing
  EXPECT_EQ(dialog_.Boxes.size(), 1u);
  EXPECT_TRUE(InFolder(home_));
  EXPECT_EQ(Start({}), std::nullopt);  // the dialog, cancelled: the current folder
  EXPECT_EQ(dialog_.Starts.size(), 1u);
  EXPECT_EQ(console_.Out + console_.Err, "");
}

}  // namespace
}  // namespace ern::test
