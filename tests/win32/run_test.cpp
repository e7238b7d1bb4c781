// Runs from the window: Ready to Done and to Failed, a run refused while another holds the
// folder, an error of FormCreate before the window opens; the controls, the cursor and the boxes
// during each.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "files/fault_platform.h"
#include "sorting/run_lock.h"
#include "tests/win32/win32_support.h"

namespace ern::test {
namespace {

using win32::TMainWindow;

// Two call records of hundred 31150, which the exchange Северная owns, on two dates, and a line
// that is no record.
const std::vector<std::string> kReport = {
    "Отчет о разговорах",
    "01.03.2024 10:15:00 1 31150 2345678 00:03:12",
    "02.03.2024 11:00:00 2 31150 2345679 00:01:00",
};

// The log of a.rpt of kReport up to its last line, which tells how the report ended.
const std::string kLogOfA =
    "\r\n----- Обработка a.rpt\r\n"
    "Создан 0: Северная 01.03.2024\r\n"
    "Создан 1: Северная 02.03.2024\r\n";

// The run log in the box ends with the text; where it does not, the failure shows the log.
testing::AssertionResult LogEndsWith(HWND memo, const std::string& end) {
  const std::string log = TextOf(memo);
  if (log.ends_with(end))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << log;
}

bool BusyCursorShown() {
  return GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
}

// Keys and a click as the keyboard and the mouse give them: the system queues them, and the window
// that has the focus (or stands under the pointer) when they are taken from the queue gets them.
void PressEnterOnTheKeyboard() {
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

void ClickOnTheScreen(HWND over) {
  RECT place{};
  GetWindowRect(over, &place);
  SetCursorPos((place.left + place.right) / 2, (place.top + place.bottom) / 2);
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, clicks, sizeof(INPUT));
}

class RunTest : public testing::Test {
 protected:
  void SetUp() override { WriteOneExchange(); }

  // A click of the mouse on a button: a disabled one takes none.
  static void Click(const TMainWindow& form, HWND button) {
    if (IsWindowEnabled(button))
      SendMessageW(button, BM_CLICK, 0, 0);
    Pump(form.Handle());
  }

  TWorkFolder folder_;
};

TEST_F(RunTest, ReadyToDoneSwitchesTheButtonsOnlyWhenTheBoxIsClosed) {
  WriteLines("ОТЧЕТЫ/a.rpt", kReport);
  TMainWindow form;
  form.Show();
  EXPECT_EQ(Controls(form), kReady);

  // During the run: at the platform's third call of it (the lock and the look for a journal
  // come first), which every run makes.
  std::vector<std::string> while_running;
  std::vector<bool> busy_while_running;
  TFaultPlatform platform;
  TScopedPlatform use(platform);
  platform.CallAt(3, [&](TFaultPlatform::Op, std::uint64_t) {
    while_running.push_back(Controls(form));
    busy_while_running.push_back(BusyCursorShown());
  });
  std::string while_box;
  bool busy_while_box = true;
  bool window_usable_while_box = true;
  TBoxWatch boxes([&](const TBoxSeen&) {
    while_box = Controls(form);
    busy_while_box = BusyCursorShown();
    window_usable_while_box = IsWindowEnabled(form.Handle()) != FALSE;
  });
  Click(form, form.PlayBitBtn);

  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Caption, "ЭРН");
  EXPECT_EQ(boxes.Boxes[0].Text, "Выполнено");
  EXPECT_EQ(boxes.Boxes[0].Icon, LoadIconW(nullptr, IDI_INFORMATION));
  EXPECT_EQ(while_box, kRunning);
  EXPECT_FALSE(busy_while_box);
  EXPECT_FALSE(window_usable_while_box);
  ASSERT_FALSE(while_running.empty());
  for (const std::string& state : while_running)
    EXPECT_EQ(state, kRunning);
  for (const bool busy : busy_while_running)
    EXPECT_TRUE(busy);
  EXPECT_EQ(Controls(form), kDone);
  EXPECT_FALSE(BusyCursorShown());
  EXPECT_TRUE(IsWindowEnabled(form.Handle()));
  EXPECT_EQ(form.State().SortMode, 2);
  EXPECT_TRUE(LogEndsWith(form.Memo1, kLogOfA + "Обработано файлов отчетов: 1"));
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), (std::vector<std::string>{"a.rpt"}));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/Северная 01.03.2024.rpt"), W(kReport[1]) + "\r\n");
  // The focus left the disabled button for the next one.
  EXPECT_EQ(GetFocus(), form.CloseBitBtn);

  // No further run in this process; the exit button closes the window and ends the loop.
  Click(form, form.PlayBitBtn);
  EXPECT_EQ(boxes.Boxes.size(), 1u);
  PressKey(form.Handle(), VK_RETURN);
  EXPECT_FALSE(IsWindow(form.Handle()));
}

TEST_F(RunTest, EnterPressedDuringTheRunLeavesTheCompletionBoxStanding) {
  WriteLines("ОТЧЕТЫ/a.rpt", kReport);
  TMainWindow form;
  form.Show();
  TFaultPlatform platform;
  TScopedPlatform use(platform);
  bool pressed = false;
  platform.CallAt(3, [&](TFaultPlatform::Op, std::uint64_t) {
    PressEnterOnTheKeyboard();
    pressed = true;
  });
  TBoxWatch boxes;
  Click(form, form.PlayBitBtn);
  ASSERT_TRUE(pressed);
  // The box stood until the watch closed it, as the user would.
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Text, "Выполнено");
  EXPECT_EQ(Controls(form), kDone);
}

// The controls and the window itself that still wait to be painted.
std::vector<std::string> Unpainted(const TMainWindow& form) {
  std::vector<std::string> unpainted;
  const auto look = [&](HWND window, const char* name) {
    if (GetUpdateRect(window, nullptr, FALSE))
      unpainted.push_back(name);
  };
  look(form.Handle(), "window");
  look(form.Bevel1, "Bevel1");
  look(form.ModeRadioGroup, "ModeRadioGroup");
  for (HWND item : form.ModeItems)
    look(item, "mode item");
  look(form.Memo1, "Memo1");
  look(form.PlayBitBtn, "PlayBitBtn");
  look(form.CloseBitBtn, "CloseBitBtn");
  return unpainted;
}

// Runs a callback as the run gives its folder back, the last thing it does.
class TRunEndPlatform : public TFaultPlatform {
 public:
  std::function<void()> AtRunEnd;
  WinError ReleaseLock(const std::string& path, Handle h) override {
    if (AtRunEnd)
      AtRunEnd();
    return TFaultPlatform::ReleaseLock(path, h);
  }
};

TEST_F(RunTest, WindowMinimisedAndRestoredDuringTheRunIsDrawnWhileItRuns) {
  WriteLines("ОТЧЕТЫ/a.rpt", kReport);
  TMainWindow form;
  form.Show();
  Pump(form.Handle());
  TRunEndPlatform platform;
  TScopedPlatform use(platform);
  std::vector<std::string> restored, at_run_end;
  platform.CallAt(3, [&](TFaultPlatform::Op, std::uint64_t) {
    ShowWindow(form.Handle(), SW_MINIMIZE);
    ShowWindow(form.Handle(), SW_RESTORE);
    restored = Unpainted(form);
    // Long enough that the log draws at its next line.
    Sleep(2 * static_cast<DWORD>(ui::TMemoLog::kShowInterval.count()));
  });
  platform.AtRunEnd = [&] { at_run_end = Unpainted(form); };
  TBoxWatch boxes;
  Click(form, form.PlayBitBtn);
  ASSERT_TRUE(platform.Fired());
  EXPECT_FALSE(restored.empty());
  EXPECT_TRUE(at_run_end.empty()) << testing::PrintToString(at_run_end);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(Controls(form), kDone);
}

TEST_F(RunTest, InputQueuedMeanwhileIsDroppedAndEverythingElseKept) {
  TMainWindow form;
  form.Show();
  Pump(form.Handle());
  const std::string log = TextOf(form.Memo1);
  PressEnterOnTheKeyboard();
  ClickOnTheScreen(form.PlayBitBtn);
  PostMessageW(form.Memo1, WM_CHAR, L'x', 1);
  PostMessageW(form.Handle(), WM_NCLBUTTONDOWN, HTCLOSE, 0);  // the close box
  constexpr UINT kOther = WM_APP + 7;
  PostMessageW(form.Handle(), kOther, 0, 0);
  InvalidateRect(form.Handle(), nullptr, TRUE);

  form.DiscardInput();
  MSG message{};
  for (const auto& [first, last] : {std::pair{WM_KEYFIRST, WM_KEYLAST},
                                    {WM_MOUSEFIRST, WM_MOUSELAST},
                                    {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}})
    EXPECT_FALSE(PeekMessageW(&message, nullptr, first, last, PM_NOREMOVE)) << message.message;
  EXPECT_TRUE(PeekMessageW(&message, nullptr, kOther, kOther, PM_REMOVE));
  EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  TBoxWatch boxes;
  Pump(form.Handle());
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(TextOf(form.Memo1), log);
  EXPECT_EQ(Controls(form), kReady);
}

TEST_F(RunTest, ReadyToFailedShowsTheErrorAndKeepsTheProcessingButton) {
  WriteLines("ОТЧЕТЫ/a.rpt", kReport);
  WriteBytes("ОТЧЕТЫ/Старые/a.rpt", "archived before");
  TMainWindow form;
  form.Show();
  std::string while_box;
  bool busy_while_box = true;
  TBoxWatch boxes([&](const TBoxSeen&) {
    while_box = Controls(form);
    busy_while_box = BusyCursorShown();
  });
  PressKey(form.Handle(), VK_RETURN);  // the focus is on the group: the processing button

  ASSERT_EQ(boxes.Boxes.size(), 1u);  // the error box, and no completion box
  EXPECT_EQ(boxes.Boxes[0].Caption, "ЭРН - Обработка отчетов ВЕЛТ");
  EXPECT_EQ(boxes.Boxes[0].Text,
            "I/O error 183.\nОТЧЕТЫ\\a.rpt\nВ архиве уже есть ОТЧЕТЫ\\Старые\\a.rpt. Если это тот "
            "же отчет, он уже обработан: уберите его из папки ОТЧЕТЫ; если другой, переименуйте "
            "отчет в папке ОТЧЕТЫ и повторите обработку.");
  EXPECT_EQ(boxes.Boxes[0].Icon, LoadIconW(nullptr, IDI_HAND));
  EXPECT_EQ(while_box, kRunning);
  EXPECT_FALSE(busy_while_box);
  EXPECT_EQ(Controls(form), kRunning);  // Failed: as during the run
  EXPECT_TRUE(Exists("ОТЧЕТЫ/a.rpt"));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/a.rpt"), "archived before");
  EXPECT_TRUE(LogEndsWith(form.Memo1, kLogOfA + "Отменена незавершенная обработка a.rpt"));

  // Another press runs again, in the same mode, and fails the same way.
  Click(form, form.PlayBitBtn);
  ASSERT_EQ(boxes.Boxes.size(), 2u);
  EXPECT_EQ(boxes.Boxes[1].Text, boxes.Boxes[0].Text);
  EXPECT_EQ(Controls(form), kRunning);

  // The exit button is disabled; the close box (the system menu's Close, Alt+F4) still closes
  // the window.
  Click(form, form.CloseBitBtn);
  EXPECT_TRUE(IsWindow(form.Handle()));
  SendMessageW(form.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(Pump(form.Handle()));
  EXPECT_FALSE(IsWindow(form.Handle()));
}

TEST_F(RunTest, RunWhileAnotherHoldsTheFolderFailsAndCanBeRepeated) {
  WriteLines("ОТЧЕТЫ/a.rpt", {kReport[1]});
  TMainWindow form;
  form.Show();
  TBoxWatch boxes;
  {
    TRunLock other;
    ASSERT_EQ(other.Take(), TRunLock::Outcome::Held);
    Click(form, form.PlayBitBtn);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Icon, LoadIconW(nullptr, IDI_HAND));
    EXPECT_EQ(boxes.Boxes[0].Text,
              "Отчеты в этой папке уже обрабатывает другой запуск программы.\n" +
                  Utf8(std::filesystem::current_path().wstring()) +
                  "\nДождитесь, пока другой запуск (другое окно ЭРН или ern-batch по расписанию) "
                  "закончит работу, и повторите обработку.");
    EXPECT_EQ(Controls(form), kRunning);
    EXPECT_TRUE(Exists("ОТЧЕТЫ/a.rpt"));
  }
  Click(form, form.PlayBitBtn);
  ASSERT_EQ(boxes.Boxes.size(), 2u);
  EXPECT_EQ(boxes.Boxes[1].Text, "Выполнено");
  EXPECT_EQ(Controls(form), kDone);
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), (std::vector<std::string>{"a.rpt"}));
}

TEST_F(RunTest, DiscoveryErrorIsShownBeforeTheWindowOpensWhichThenOpensReady) {
  // The passport opens, and reading it fails.
  TFaultPlatform faults;
  TScopedPlatform use(faults);
  faults.FailAt(TFaultPlatform::Op::Read, 1, winerr::kGenFailure);
  bool window_open_at_box = true;
  TBoxWatch boxes(
      [&](const TBoxSeen&) { window_open_at_box = VisibleThreadWindow(L"TMainForm") != nullptr; });
  TMainWindow form;
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_FALSE(window_open_at_box);
  EXPECT_EQ(boxes.Boxes[0].Icon, LoadIconW(nullptr, IDI_HAND));
  EXPECT_EQ(boxes.Boxes[0].Caption, "ЭРН - Обработка отчетов ВЕЛТ");
  EXPECT_EQ(boxes.Boxes[0].Text,
            "I/O error 31.\nСеверная\\pasport.dat\nСбой диска или сети при работе с файлом. "
            "Проверьте диск или сетевую папку и запустите программу снова.");
  // FormCreate ended at the discovery: the report folders are not made at this start.
  EXPECT_TRUE(Entries("ОТЧЕТЫ").empty());

  form.Show();
  EXPECT_EQ(Controls(form), kReady);
  EXPECT_EQ(form.SelectedModeItem(), 2);
  EXPECT_EQ(GetFocus(), form.ModeItems[2]);
}

// The item the user checks is the sort mode of the run, and so names the output file.
struct ModeCase {
  int item;
  const char* output;  // the output file of the record
};

class RunModeTest : public RunTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(RunModeTest, CheckedItemIsTheSortMode) {
  WriteLines("ОТЧЕТЫ/a.rpt", {kReport[1]});
  TMainWindow form;
  form.Show();
  // A click on the item, as the mouse gives it.
  HWND item = form.ModeItems[static_cast<std::size_t>(GetParam().item)];
  SendMessageW(item, BM_CLICK, 0, 0);
  Pump(form.Handle());
  ASSERT_EQ(form.SelectedModeItem(), GetParam().item);
  TBoxWatch boxes;
  Click(form, form.PlayBitBtn);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(form.State().SortMode, GetParam().item);
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), (std::vector<std::string>{GetParam().output}));
}

INSTANTIATE_TEST_SUITE_P(Items, RunModeTest,
                         testing::Values(ModeCase{0, "Северная.rpt"}, ModeCase{1, "01.03.2024.rpt"},
                                         ModeCase{2, "Северная 01.03.2024.rpt"}));

}  // namespace
}  // namespace ern::test
