// Memo1 under the run log's append rule: every line of a long run kept, typed text kept, line
// feeds as line breaks, the end in view.
#include <gtest/gtest.h>

#include <string>

#include "tests/win32/win32_support.h"
#include "ui/memo_log.h"
#include "win32/memo_box.h"

namespace ern::test {
namespace {

class MemoBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    win32::TMemoControl::Register(GetModuleHandleW(nullptr));
    memo_ = CreateWindowExW(0, win32::TMemoControl::kClassName, L"", WS_OVERLAPPED | WS_VSCROLL, 0,
                            0, 281, 49, nullptr, nullptr, GetModuleHandleW(nullptr), &control_);
    ASSERT_NE(memo_, nullptr);
  }

  // The box's object, which destroys the box as it goes.
  win32::TMemoControl control_;
  HWND memo_ = nullptr;
};

TEST_F(MemoBoxTest, KeepsEveryLineOfALongRunWithTheEndInView) {
  win32::TControlMemoBox box(control_);
  ui::TMemoLog log(box);
  constexpr int kLines = 20000;  // some 600,000 characters, 18 times an edit control's own limit
  for (int i = 0; i < kLines; ++i)
    log.Append(W("Заменен 3: АТС ") + std::to_string(10000 + i));
  log.ShowAppended();
  EXPECT_EQ(SendMessageW(memo_, EM_GETLINECOUNT, 0, 0), kLines);
  const std::string text = TextOf(memo_);
  EXPECT_TRUE(text.starts_with("Заменен 3: АТС 10000\r\nЗаменен 3: АТС 10001\r\n"));
  EXPECT_TRUE(text.ends_with("\r\nЗаменен 3: АТС 29999")) << text.substr(text.size() - 40);
  // The end is in view.
  const LRESULT first_visible = SendMessageW(memo_, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GE(first_visible, kLines - 4);
}

TEST_F(MemoBoxTest, EachLineStandsOnALineOfItsOwnAfterWhatIsThere) {
  const struct {
    const wchar_t* before;
    const char* after;
  } cases[] = {
      {L"", "a\r\nb"},
      {L"typed", "typed\r\na\r\nb"},
      // Text that ends with Enter: the line it began takes the new line.
      {L"typed\r\n", "typed\r\na\r\nb"},
  };
  for (const auto& c : cases) {
    SetWindowTextW(memo_, c.before);
    win32::TControlMemoBox box(control_);
    ui::TMemoLog log(box);
    log.Append("a");
    log.Append("b");
    log.ShowAppended();
    EXPECT_EQ(TextOf(memo_), c.after) << Utf8(c.before);
  }
}

TEST_F(MemoBoxTest, LineFeedInsideALineIsALineBreakAndBytesAreWindows1251) {
  win32::TControlMemoBox box(control_);
  ui::TMemoLog log(box);
  log.Append(W("Файл паспорта АТС A:\nНедопустимая емкость АТС"));
  log.Append("\xB8\xA8\x98");
  log.ShowAppended();
  EXPECT_EQ(TextOf(memo_), "Файл паспорта АТС A:\r\nНедопустимая емкость АТС\r\nёЁ\xC2\x98");
}

}  // namespace
}  // namespace ern::test
