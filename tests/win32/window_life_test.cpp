// The window from its first message to its last: its object handles its messages from
// WM_NCCREATE on, its buttons' subclass goes with them, and nothing of the window's GDI and USER
// objects is left once it is closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/win32/win32_support.h"
#include "win32/message_loop.h"

namespace ern::test {
namespace {

using win32::TMainWindow;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// A hook of this thread on the messages that window procedures have handled, for one test.
class TAfterMessageHook {
 public:
  using TSeen = void (*)(const CWPRETSTRUCT& message);
  explicit TAfterMessageHook(TSeen seen)
      : hook_(SetWindowsHookExW(WH_CALLWNDPROCRET, Call, nullptr, GetCurrentThreadId())) {
    seen_ = seen;
  }
  ~TAfterMessageHook() {
    UnhookWindowsHookEx(hook_);
    seen_ = nullptr;
  }
  TAfterMessageHook(const TAfterMessageHook&) = delete;
  TAfterMessageHook& operator=(const TAfterMessageHook&) = delete;

  bool Installed() const { return hook_ != nullptr; }

 private:
  static LRESULT CALLBACK Call(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION && seen_ != nullptr)
      seen_(*reinterpret_cast<const CWPRETSTRUCT*>(lparam));
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }

  static inline TSeen seen_ = nullptr;
  HHOOK hook_;
};

// What the main window answered, as it was being made, to Esc on itself: a key that its own
// procedure uses up (no control has the focus yet) and DefWindowProcW leaves (0).
struct TAnswer {
  UINT after;
  LRESULT answer;
};
std::vector<TAnswer> answers;

void AskWhileMade(const CWPRETSTRUCT& message) {
  if ((message.message != WM_NCCREATE && message.message != WM_CREATE) ||
      ClassOf(message.hwnd) != L"TMainForm")
    return;
  MSG escape{};
  escape.hwnd = message.hwnd;
  escape.message = WM_KEYDOWN;
  escape.wParam = VK_ESCAPE;
  answers.push_back({message.message, SendMessageW(message.hwnd, win32::kDialogKey, 0,
                                                   reinterpret_cast<LPARAM>(&escape))});
}

TEST(WindowLifeTest, TheWindowHandlesItsMessagesFromWmNcCreateOn) {
  TWorkFolder folder;
  answers.clear();
  {
    const TAfterMessageHook hook(AskWhileMade);
    ASSERT_TRUE(hook.Installed());
    TMainWindow form;
  }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].after, static_cast<UINT>(WM_NCCREATE));
  EXPECT_EQ(answers[0].answer, TRUE);
  EXPECT_EQ(answers[1].after, static_cast<UINT>(WM_CREATE));
  EXPECT_EQ(answers[1].answer, TRUE);
}

// How a button stood once its own procedure had handled WM_NCDESTROY, its last message.
struct TButtonEnd {
  HWND button;
  bool own_procedure;  // the window procedure of its class, no subclass before it
  int properties;
};
std::vector<TButtonEnd> button_ends;

BOOL CALLBACK CountProperty(HWND, LPWSTR, HANDLE, ULONG_PTR count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

bool HasOwnProcedure(HWND window) {
  return static_cast<ULONG_PTR>(GetWindowLongPtrW(window, GWLP_WNDPROC)) ==
         static_cast<ULONG_PTR>(GetClassLongPtrW(window, GCLP_WNDPROC));
}

void SeeButtonEnd(const CWPRETSTRUCT& message) {
  if (message.message != WM_NCDESTROY || _wcsicmp(ClassOf(message.hwnd).c_str(), L"Button") != 0)
    return;
  int properties = 0;
  EnumPropsExW(message.hwnd, CountProperty, reinterpret_cast<LPARAM>(&properties));
  button_ends.push_back({message.hwnd, HasOwnProcedure(message.hwnd), properties});
}

TEST(WindowLifeTest, TheButtonsSubclassGoesWithThem) {
  TWorkFolder folder;
  button_ends.clear();
  HWND play = nullptr;
  HWND close = nullptr;
  HWND item = nullptr;
  {
    TMainWindow form;
    play = form.PlayBitBtn;
    close = form.CloseBitBtn;
    item = form.ModeItems[0];
    // The two bitmap buttons are subclassed; a radio item, a button as well, is not.
    EXPECT_TRUE(HasOwnProcedure(item));
    EXPECT_FALSE(HasOwnProcedure(play));
    EXPECT_FALSE(HasOwnProcedure(close));
    // The subclass takes the push-button style that the dialog manager gives the button that
    // Enter presses: the buttons stay owner-drawn.
    for (HWND button : {play, close}) {
      SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      EXPECT_EQ(GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    }
    const TAfterMessageHook hook(SeeButtonEnd);
    ASSERT_TRUE(hook.Installed());
    SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(form.Handle()));
  }
  Pump(nullptr);  // the WM_QUIT of the closing
  for (HWND button : {play, close, item}) {
    SCOPED_TRACE(button == item ? "item" : button == play ? "PlayBitBtn" : "CloseBitBtn");
    int seen = 0;
    for (const TButtonEnd& end : button_ends) {
      if (end.button != button)
        continue;
      ++seen;
      EXPECT_TRUE(end.own_procedure);
      EXPECT_EQ(end.properties, 0);
    }
    EXPECT_EQ(seen, 1);
  }
}

// The GDI and USER objects of the process (the window's fonts, bitmaps, DCs, icons, menus,
// windows), where the system counts them: Wine gives 0 for every process.
struct TGuiObjects {
  DWORD Gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  DWORD User = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
};

// A window's life as a user gives it: shown and drawn, a run with its completion box, the log
// copied, closed.
void LiveOnce() {
  WriteOneExchange();
  WriteLines("ОТЧЕТЫ/a.rpt", {"01.03.2024 10:15:00 1 31150 2345678 00:03:12"});
  TMainWindow form;
  form.Show();
  RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  {
    TBoxWatch boxes;
    PressKey(form.Handle(), VK_RETURN);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
  }
  SetFocus(form.Memo1);
  SendMessageW(form.Memo1, EM_SETSEL, 0, -1);
  PressKey(form.Handle(), 'C', false, true);
  SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(Pump(form.Handle()));
}

TEST(WindowLifeTest, WhatTheWindowOwnedIsGoneWithIt) {
  TWorkFolder folder;
  HFONT font = nullptr;
  HICON icons[2] = {};
  {
    TMainWindow form;
    font = form.Font();
    icons[0] = reinterpret_cast<HICON>(SendMessageW(form.Handle(), WM_GETICON, ICON_BIG, 0));
    icons[1] = reinterpret_cast<HICON>(SendMessageW(form.Handle(), WM_GETICON, ICON_SMALL, 0));
    ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    for (HICON icon : icons) {
      ICONINFO info{};
      ASSERT_TRUE(GetIconInfo(icon, &info));
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
  }
  EXPECT_EQ(GetObjectType(font), 0u);
  for (HICON icon : icons) {
    ICONINFO info{};
    EXPECT_FALSE(GetIconInfo(icon, &info));
  }
}

TEST(WindowLifeTest, NoGdiOrUserObjectIsLeftOnceTheWindowIsClosed) {
  if (TGuiObjects().Gdi == 0)
    GTEST_SKIP() << "GetGuiResources counts no GDI objects here (Wine gives 0)";
  // The first window of the process leaves what the system keeps for every later one (its
  // classes, cached fonts and brushes).
  {
    TWorkFolder folder;
    LiveOnce();
  }
  const TGuiObjects before;
  {
    TWorkFolder folder;
    LiveOnce();
  }
  const TGuiObjects after;
  EXPECT_EQ(after.Gdi, before.Gdi);
  EXPECT_EQ(after.User, before.User);
}

}  // namespace
}  // namespace ern::test
