// Keys as the user gives them, through the window's own loop: Enter on the group, on each button
// and in the log; Esc anywhere.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/win32/win32_support.h"

namespace ern::test {
namespace {

using win32::TMainWindow;

// Drives a real main window by keystrokes and compares its controls, log text and message boxes
// with what each key should cause. SetUp shows the window over a work folder holding one exchange;
// a test then focuses a control and sends keys. A run shows up as one recorded message box and the
// kDone control state, so an empty box list with kReady means that no run took place.
class KeyTest : public testing::Test {
 protected:
  void SetUp() override {
    // Must precede the window's construction: the tests expect its log to list this exchange
    // before any key is pressed.
    WriteOneExchange();
    form_ = std::make_unique<TMainWindow>();
    form_->Show();
  }
  void Focus(HWND control) {
    SetFocus(control);
    ASSERT_EQ(GetFocus(), control);
  }
  void Type(const std::wstring& text) {
    // Characters are only queued here, so all of them go to the control focused before Pump
    // handles the first.
    for (const wchar_t c : text)
      PostMessageW(GetFocus(), WM_CHAR, c, 1);
    Pump(form_->Handle());
  }

  // Declared before form_, so the window is destroyed first and the folder outlives it.
  TWorkFolder folder_;
  std::unique_ptr<TMainWindow> form_;
};

TEST_F(KeyTest, EnterInTheLogStartsANewLineAndNoRun) {
  TBoxWatch boxes;
  Focus(form_->Memo1);
  const int end = GetWindowTextLengthW(form_->Memo1);
  // An empty selection at the end puts the caret after the existing log, so the typed text cannot
  // replace or split it.
  SendMessageW(form_->Memo1, EM_SETSEL, end, end);
  PressKey(form_->Handle(), VK_RETURN);
  Type(L"abc");
  PressKey(form_->Handle(), VK_RETURN);
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(Controls(*form_), kReady);
  EXPECT_EQ(TextOf(form_->Memo1), "Северная : 31150\r\nНайдено АТС: 1\r\nabc\r\n");
}

TEST_F(KeyTest, EnterOnTheModeGroupPressesTheProcessingButton) {
  TBoxWatch boxes;
  SendMessageW(form_->ModeItems[0], BM_CLICK, 0, 0);
  Pump(form_->Handle());
  Focus(form_->ModeItems[0]);
  PressKey(form_->Handle(), VK_RETURN);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Text, "Выполнено");
  EXPECT_EQ(form_->State().SortMode, 0);
  EXPECT_EQ(Controls(*form_), kDone);
  // Once the processing button is disabled, Enter on the group presses nothing.
  SetFocus(form_->Memo1);
  // Shift+Tab from the log goes back to the group by the window's own key handling.
  PressKey(form_->Handle(), VK_TAB, true);
  PressKey(form_->Handle(), VK_RETURN);
  EXPECT_EQ(boxes.Boxes.size(), 1u);
}

TEST_F(KeyTest, EnterOnAFocusedButtonPressesThatButton) {
  TBoxWatch boxes;
  Focus(form_->PlayBitBtn);
  PressKey(form_->Handle(), VK_RETURN);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(Controls(*form_), kDone);
  Focus(form_->CloseBitBtn);
  EXPECT_TRUE(PressKey(form_->Handle(), VK_RETURN));  // the loop ends
  EXPECT_FALSE(IsWindow(form_->Handle()));
}

TEST_F(KeyTest, EscapeDoesNothingAnywhere) {
  TBoxWatch boxes;
  const std::string log = TextOf(form_->Memo1);
  for (HWND focus : {form_->ModeItems[2], form_->Memo1, form_->PlayBitBtn, form_->CloseBitBtn}) {
    Focus(focus);
    // False means the loop goes on; closing the window by key returns true.
    EXPECT_FALSE(PressKey(form_->Handle(), VK_ESCAPE));
    EXPECT_TRUE(IsWindow(form_->Handle())) << TextOf(focus);
    EXPECT_EQ(GetFocus(), focus) << TextOf(focus);
  }
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(Controls(*form_), kReady);
  EXPECT_EQ(TextOf(form_->Memo1), log);
}

TEST_F(KeyTest, TypedTextStaysAndTheRunWritesBelowIt) {
  WriteLines("ОТЧЕТЫ/a.rpt", {"01.03.2024 10:15:00 1 31150 2345678 00:03:12"});
  Focus(form_->Memo1);
  const int end = GetWindowTextLengthW(form_->Memo1);
  SendMessageW(form_->Memo1, EM_SETSEL, end, end);
  PressKey(form_->Handle(), VK_RETURN);
  Type(L"note");
  TBoxWatch boxes;
  Focus(form_->ModeItems[2]);
  PressKey(form_->Handle(), VK_RETURN);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  // "note" has no line break after it, yet the run's first line starts on a new line.
  EXPECT_EQ(TextOf(form_->Memo1),
            "Северная : 31150\r\nНайдено АТС: 1\r\nnote\r\n"
            "----- Обработка a.rpt\r\n"
            "Создан 0: Северная 01.03.2024\r\n"
            "Обработано файлов отчетов: 1");
}

}  // namespace
}  // namespace ern::test
