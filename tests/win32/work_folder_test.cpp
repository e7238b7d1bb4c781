// ern.exe's start: the shell's folder picker, the registry that remembers the folder, the command
// line and where its answers go, and the window opening in its working folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/win32/win32_support.h"
#include "ui/window_start.h"
#include "win32/console.h"
#include "win32/folder_dialog.h"
#include "win32/folder_store.h"

namespace ern::test {
namespace {

namespace fs = std::filesystem;
using win32::TMainWindow;

// A registry key of this test program's own, below HKEY_CURRENT_USER, gone afterwards.
class TTestKey {
 public:
  TTestKey() : name_(L"Software\\ERN-tests-" + std::to_wstring(GetCurrentProcessId())) {}
  ~TTestKey() { RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str()); }
  TTestKey(const TTestKey&) = delete;
  TTestKey& operator=(const TTestKey&) = delete;
  const std::wstring& Name() const { return name_; }

 private:
  std::wstring name_;
};

// The folder picker, answered from inside its own loop as a user does: the folder typed into its
// name field and Enter, or its Cancel button.
constexpr int kNameField = 1152;

std::function<void(const TBoxSeen&)> TypeFolder(const fs::path& folder) {
  return [folder](const TBoxSeen&) {
    SetDlgItemTextW(VisibleThreadWindow(L"#32770"), kNameField, folder.c_str());
  };
}

void Cancel(const TBoxSeen&) {
  SendMessageW(VisibleThreadWindow(L"#32770"), WM_COMMAND, IDCANCEL, 0);
}

class TNoConsole : public ui::TConsole {
 public:
  void Print(std::string_view utf8_text, bool) override {
    ADD_FAILURE() << "printed: " << utf8_text;
  }
};

// A working folder (one exchange and ОТЧЕТЫ) that holds an empty "home", where the program starts.
class WorkFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteOneExchange();
    MakeFolders("home");
    work_ = fs::current_path();
    home_ = work_ / "home";
    fs::current_path(home_);
  }

  std::optional<int> Start(const std::vector<std::string>& args) {
    TNoConsole console;
    win32::TShellFolderDialog dialog;
    win32::TRegistryFolderStore store(key_.Name());
    return ui::StartWindow(args, console, dialog, store);
  }

  bool InFolder(const fs::path& folder) const { return fs::equivalent(fs::current_path(), folder); }

  TWorkFolder folder_;
  fs::path home_;
  fs::path work_;
  TTestKey key_;
};

TEST_F(WorkFolderTest, PickerGivesTheFolderChosen) {
  TBoxWatch boxes(TypeFolder(work_));
  const std::optional<fs::path> chosen = win32::TShellFolderDialog().AskFolder(home_);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Caption, "Выберите рабочую папку ЭРН");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_TRUE(fs::equivalent(*chosen, work_));
}

TEST_F(WorkFolderTest, CancelledPickerGivesNothing) {
  TBoxWatch boxes(Cancel);
  EXPECT_EQ(win32::TShellFolderDialog().AskFolder(home_), std::nullopt);
  EXPECT_EQ(boxes.Boxes.size(), 1u);
}

TEST_F(WorkFolderTest, RegistryKeepsTheFolderForTheNextStart) {
  EXPECT_EQ(win32::TRegistryFolderStore(key_.Name()).Load(), std::nullopt);
  const fs::path folder = L"D:\\Рабочая папка\\ЭРН";
  win32::TRegistryFolderStore(key_.Name()).Save(folder);
  EXPECT_EQ(win32::TRegistryFolderStore(key_.Name()).Load(), folder);
  // A string value of the user's key, as the staff or an administrator can see and change it.
  wchar_t value[64] = {};
  DWORD size = sizeof(value);
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key_.Name().c_str(), L"WorkFolder", RRF_RT_REG_SZ,
                         nullptr, value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(value), folder.wstring());
}

// Started from the Start menu where nothing of the system is: asked once, the window works in the
// folder chosen, and the next start goes there without asking.
TEST_F(WorkFolderTest, StartOutsideAWorkingFolderAsksOnceThenOpensInTheFolder) {
  {
    TBoxWatch boxes(TypeFolder(work_));
    EXPECT_EQ(Start({}), std::nullopt);
    EXPECT_EQ(boxes.Boxes.size(), 1u);
  }
  EXPECT_TRUE(InFolder(work_));
  {
    TMainWindow form;
    EXPECT_EQ(form.State().ExchangeCount, 1);  // the discovery ran there
  }
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));

  fs::current_path(home_);
  TBoxWatch boxes(Cancel);
  EXPECT_EQ(Start({}), std::nullopt);
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_TRUE(InFolder(work_));
}

TEST_F(WorkFolderTest, FolderArgumentOpensTheWindowThereAndIsNotKept) {
  TBoxWatch boxes;
  EXPECT_EQ(Start({Utf8(work_.wstring())}), std::nullopt);
  EXPECT_TRUE(InFolder(work_));
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(win32::TRegistryFolderStore(key_.Name()).Load(), std::nullopt);
}

TEST_F(WorkFolderTest, FolderThatCannotBeEnteredIsShownInTheErrorBoxAndEndsTheProgram) {
  TBoxWatch boxes;
  EXPECT_EQ(Start({"C:\\Нет такой папки"}), 2);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Caption, "ЭРН - Обработка отчетов ВЕЛТ");
  EXPECT_EQ(boxes.Boxes[0].Icon, LoadIconW(nullptr, IDI_HAND));
  EXPECT_EQ(boxes.Boxes[0].Text,
            "Не удается открыть рабочую папку.\nC:\\Нет такой папки\nТакой папки нет. Проверьте "
            "имя папки и запустите программу снова.");
  EXPECT_TRUE(InFolder(home_));
}

TEST(CommandLine, ArgumentsAsUtf8WithAQuotedRootFolderWhole) {
  EXPECT_EQ(win32::CommandLineArguments(L"ern.exe --version"),
            (std::vector<std::string>{"--version"}));
  EXPECT_EQ(
      win32::CommandLineArguments(L"\"C:\\Program Files\\ERN\\ern.exe\" \"D:\\Рабочая папка\""),
      (std::vector<std::string>{"D:\\Рабочая папка"}));
  // By the rules of the command line "D:\" reaches a program as D:"; a name holds no quote.
  EXPECT_EQ(win32::CommandLineArguments(L"ern.exe \"D:\\\""), (std::vector<std::string>{"D:\\"}));
  EXPECT_EQ(win32::CommandLineArguments(L"ern.exe \"E:\\ЭРН\\\""),
            (std::vector<std::string>{"E:\\ЭРН\\"}));
}

// ern.exe has no console of its own: what it prints goes to the standard stream the caller gave
// (a file or a pipe), in UTF-8 as ern-batch writes it.
TEST(WindowsConsole, PrintsToTheStandardStreamGiven) {
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
    const HANDLE before = GetStdHandle(which);
    SetStdHandle(which, write);
    win32::TWindowsConsole().Print("ern 0.1.0 — окно\n", which == STD_ERROR_HANDLE);
    SetStdHandle(which, before);
    CloseHandle(write);
    char bytes[64] = {};
    DWORD got = 0;
    ReadFile(read, bytes, sizeof(bytes), &got, nullptr);
    CloseHandle(read);
    EXPECT_EQ(std::string(bytes, got), "ern 0.1.0 — окно\n");
  }
}

// Started from Explorer or a shortcut there is neither a stream nor a console to write to: the
// text is shown in a box.
TEST(WindowsConsole, WithoutStreamOrConsoleShowsABox) {
  const HANDLE before = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  TBoxWatch boxes;
  win32::TWindowsConsole().Print("ern 0.1.0\n", false);
  SetStdHandle(STD_OUTPUT_HANDLE, before);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Caption, "ЭРН - Обработка отчетов ВЕЛТ");
  EXPECT_EQ(boxes.Boxes[0].Text, "ern 0.1.0\n");
  EXPECT_EQ(boxes.Boxes[0].Icon, LoadIconW(nullptr, IDI_INFORMATION));
}

}  // namespace
}  // namespace ern::test
