// The Qt window's start: its folder dialog, the settings that remember the folder, and the
// window opening in its working folder (given, remembered or chosen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/folder_dialog.h"
#include "app/folder_store.h"
#include "app/main_form.h"
#include "tests/app/app_support.h"

namespace ern::test {
namespace {

namespace fs = std::filesystem;

// Looks for the folder dialog from inside its own loop and lets answer() close it.
class TDialogAnswer {
 public:
  explicit TDialogAnswer(std::function<void(QFileDialog*)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr)
        return;
      ++Shown;
      Title = Utf8(dialog->windowTitle());
      Directory = TextPath(dialog->directory().absolutePath());
      DirectoriesOnly = dialog->fileMode() == QFileDialog::Directory &&
                        dialog->testOption(QFileDialog::ShowDirsOnly);
      answer_(dialog);
    });
    timer_.start(10);
  }

  int Shown = 0;
  std::string Title;
  fs::path Directory;
  bool DirectoriesOnly = false;

 private:
  std::function<void(QFileDialog*)> answer_;
  QTimer timer_;
};

// The arguments of a start, as main() gets them.
class TArgs {
 public:
  explicit TArgs(std::vector<std::string> args) : args_(std::move(args)) {
    args_.insert(args_.begin(), "ern");
    for (std::string& arg : args_)
      argv_.push_back(arg.data());
    argv_.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(args_.size()); }
  char** Values() { return argv_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

class WorkFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    MakeFolders("home");
    WritePasport("Работа/Северная", {"Site=Северная", "Cell=100", "Number1=31150"});
    MakeFolders("Работа/ОТЧЕТЫ");
    home_ = fs::current_path() / "home";
    work_ = fs::current_path() / TextPath(QStringLiteral("Работа"));
    settings_ = PathText(fs::current_path() / "ern.conf");
    fs::current_path(home_);
  }

  std::optional<int> Prepare(std::vector<std::string> args) {
    TArgs argv(std::move(args));
    TQtFolderDialog dialog;
    TSettingsFolderStore store(settings_);
    return PrepareWindow(argv.Count(), argv.Values(), dialog, store);
  }

  bool InFolder(const fs::path& folder) const { return fs::equivalent(fs::current_path(), folder); }

  TWorkFolder scratch_;
  fs::path home_;
  fs::path work_;
  QString settings_;
};

TEST_F(WorkFolderTest, DialogAsksForAFolderFromTheCurrentOne) {
  TDialogAnswer answer([&](QFileDialog* dialog) {
    // The folder itself, not its name selected in the parent: the parent's listing, which that
    // selection needs, is read by a thread of the dialog's own and may not be there yet.
    dialog->setDirectory(PathText(work_));
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
  });
  const std::optional<fs::path> chosen = TQtFolderDialog().AskFolder(home_);
  EXPECT_EQ(answer.Shown, 1);
  EXPECT_EQ(answer.Title, "Выберите рабочую папку ЭРН");
  EXPECT_TRUE(answer.DirectoriesOnly);
  EXPECT_TRUE(fs::equivalent(answer.Directory, home_));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_TRUE(fs::equivalent(*chosen, work_));
}

TEST_F(WorkFolderTest, CancelledDialogGivesNothing) {
  TDialogAnswer answer([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(TQtFolderDialog().AskFolder(home_), std::nullopt);
  EXPECT_EQ(answer.Shown, 1);
}

TEST_F(WorkFolderTest, SettingsKeepTheFolderForTheNextStart) {
  EXPECT_EQ(TSettingsFolderStore(settings_).Load(), std::nullopt);
  TSettingsFolderStore(settings_).Save(work_);
  const std::optional<fs::path> loaded = TSettingsFolderStore(settings_).Load();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, work_);
}

// Started from the menu in the home folder: asked once, the window works in the folder chosen,
// and the next start goes there without asking.
TEST_F(WorkFolderTest, MenuStartAsksOnceThenOpensInTheFolder) {
  {
    TDialogAnswer answer([&](QFileDialog* dialog) {
      dialog->setDirectory(PathText(work_));
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
    });
    EXPECT_EQ(Prepare({}), std::nullopt);
    EXPECT_EQ(answer.Shown, 1);
  }
  EXPECT_TRUE(InFolder(work_));
  {
    TMainForm form;
    EXPECT_EQ(form.State.ExchangeCount, 1);  // the discovery ran there
  }
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
  EXPECT_TRUE(Entries("../home").empty());

  fs::current_path(home_);
  TDialogAnswer unexpected([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(Prepare({}), std::nullopt);
  EXPECT_EQ(unexpected.Shown, 0);
  EXPECT_TRUE(InFolder(work_));
}

TEST_F(WorkFolderTest, FolderArgumentOpensTheWindowThere) {
  TDialogAnswer unexpected([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(Prepare({Utf8(PathText(work_))}), std::nullopt);
  EXPECT_TRUE(InFolder(work_));
  TMainForm form;
  EXPECT_EQ(form.State.ExchangeCount, 1);  // the discovery ran there
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
  EXPECT_EQ(unexpected.Shown, 0);
  EXPECT_EQ(TSettingsFolderStore(settings_).Load(), std::nullopt);  // an argument is not kept
}

TEST_F(WorkFolderTest, FolderThatCannotBeEnteredIsShownInTheErrorBoxAndEndsTheProgram) {
  TBoxRecorder boxes;
  EXPECT_EQ(Prepare({"/нет/такой/папки"}), 2);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(Utf8(boxes.Boxes[0].Caption), "ЭРН - Обработка отчетов ВЕЛТ");
  EXPECT_EQ(Utf8(boxes.Boxes[0].Text),
            "Не удается открыть рабочую папку.\n/нет/такой/папки\nТакой папки нет. Проверьте имя "
            "папки и запустите программу снова.");
  EXPECT_TRUE(InFolder(home_));
}

}  // namespace
}  // namespace ern::test
