// Memo1 as the user meets it in the window: drawn as Windows' edit control draws the same text,
// the caret and the selection by keys and mouse, typing and undo, the clipboard, scrolling, and
// the edit control's messages.
#include <oleacc.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/win32/win32_support.h"
#include "win32/memo_control.h"
#include "win32/owned.h"

namespace ern::test {
namespace {

using win32::TMainWindow;

class MemoControlTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TMainWindow>();
    form_->Show();
    memo_ = form_->Memo1;
    SetFocus(memo_);
    ASSERT_EQ(GetFocus(), memo_);
  }

  void SetText(const std::wstring& text) {
    SendMessageW(memo_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  std::wstring Text() const { return Wide(TextOf(memo_)); }
  // The selection in the CR LF positions of the text.
  std::pair<DWORD, DWORD> Selection() const {
    DWORD from = 0, to = 0;
    SendMessageW(memo_, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
  }
  void Select(int from, int to) { SendMessageW(memo_, EM_SETSEL, from, to); }
  bool Key(UINT key, bool shift = false, bool control = false) {
    return PressKey(form_->Handle(), key, shift, control);
  }
  void Type(const std::wstring& text) {
    for (const wchar_t c : text)
      PostMessageW(memo_, WM_CHAR, c, 1);
    Pump(form_->Handle());
  }
  int TextWidth(const std::wstring& text) const {
    return static_cast<int>(TextExtent(form_->Font(), text).cx);
  }
  // A press of the left button at a place of the box's client area (through the window's loop).
  void Mouse(UINT message, int x, int y) {
    PostMessageW(memo_, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    Pump(form_->Handle());
  }
  LRESULT TopLine() const { return SendMessageW(memo_, EM_GETFIRSTVISIBLELINE, 0, 0); }

  TWorkFolder folder_;
  std::unique_ptr<TMainWindow> form_;
  HWND memo_ = nullptr;
};

// The client area of a control as it draws it into a bitmap (WM_PRINTCLIENT), pixel by pixel.
std::vector<COLORREF> Printed(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  return DrawnPixels(client.right, client.bottom, [&](HDC dc) {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                 PRF_CLIENT | PRF_ERASEBKGND);
  });
}

TEST_F(MemoControlTest, DrawsATextAsWindowsEditControlDrawsIt) {
  // Windows' own edit control beside Memo1, of its size and font, showing the same text.
  RECT place{};
  GetWindowRect(memo_, &place);
  MapWindowPoints(nullptr, form_->Handle(), reinterpret_cast<POINT*>(&place), 2);
  HWND edit =
      CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                      WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                      place.left, place.top, place.right - place.left, place.bottom - place.top,
                      form_->Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(form_->Font()), FALSE);
  SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
  SetFocus(form_->ModeItems[2]);  // neither shows its caret

  const struct {
    const char* name;
    std::wstring text;
  } cases[] = {
      {"lines that fit", L"Северная : 31150\r\nНайдено АТС: 1"},
      {"a long line wraps after its blanks",
       L"----- Обработка отчет за первую половину марта две тысячи двадцать четвертого года.rpt"},
      {"more lines than the box shows, the end in view",
       L"Создан 0: Северная 01.03.2024\r\nСоздан 1: Северная 02.03.2024\r\n"
       L"Заменен 7: АТС 31601 01.03.2024\r\nЗаменен 12: Заречье 05.03.2024\r\n"
       L"Обработано файлов отчетов: 3"},
  };
  // (A word wider than the box: Wine's edit control breaks it a character before the last that
  // fits, Memo1 after that one, as memo_rows_test has it.)
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowTextW(edit, c.text.c_str());
    SetText(c.text);
    const int end = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, end, end);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    Select(static_cast<int>(Text().size()), static_cast<int>(Text().size()));
    SendMessageW(memo_, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(Printed(memo_), Printed(edit));
  }
  DestroyWindow(edit);
}

TEST_F(MemoControlTest, KeysMoveTheCaretByCharacterWordRowAndLineAndShiftSelects) {
  SetText(L"word word\r\nword word word\r\nend");
  Select(0, 0);
  const struct {
    UINT key;
    bool shift;
    bool control;
    DWORD from;
    DWORD to;
  } steps[] = {
      {VK_RIGHT, false, false, 1, 1},   {VK_RIGHT, false, true, 5, 5},
      {VK_END, false, false, 9, 9},     {VK_HOME, true, false, 0, 9},
      {VK_DOWN, false, false, 11, 11},  {VK_RIGHT, false, true, 16, 16},
      {VK_RIGHT, true, true, 16, 21},   {VK_LEFT, false, true, 16, 16},
      {VK_UP, false, false, 5, 5},      {VK_DOWN, false, false, 16, 16},
      {VK_DOWN, false, false, 30, 30},  {VK_END, true, true, 30, 30},
      {VK_HOME, true, true, 0, 30},     {VK_END, false, true, 30, 30},
      {VK_LEFT, false, false, 29, 29},  {VK_LEFT, false, false, 28, 28},
      {VK_LEFT, false, false, 27, 27},  {VK_LEFT, false, false, 25, 25},
      {VK_RIGHT, false, false, 27, 27},
  };
  int i = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(i++);
    Key(step.key, step.shift, step.control);
    const auto [from, to] = Selection();
    EXPECT_EQ(std::min(from, to), step.from);
    EXPECT_EQ(std::max(from, to), step.to);
  }
}

TEST_F(MemoControlTest, TypingDeletingAndUndoingAsInATextBox) {
  SetText(L"log");
  Select(3, 3);
  Type(L" ab");
  EXPECT_EQ(Text(), L"log ab");
  Type(L"\b");  // Backspace
  EXPECT_EQ(Text(), L"log a");
  Key(VK_HOME);
  Key(VK_DELETE);
  EXPECT_EQ(Text(), L"og a");
  Key(VK_RETURN);
  EXPECT_EQ(Text(), L"\r\nog a");
  // Ctrl+Backspace takes the word before the caret.
  Key(VK_END, false, true);
  Type(L"\x7F");
  EXPECT_EQ(Text(), L"\r\nog ");
  // Ctrl+Z undoes step by step, Ctrl+Y does again.
  Key('Z', false, true);
  EXPECT_EQ(Text(), L"\r\nog a");
  Key('Z', false, true);
  EXPECT_EQ(Text(), L"og a");
  Key('Y', false, true);
  EXPECT_EQ(Text(), L"\r\nog a");
  EXPECT_TRUE(SendMessageW(memo_, EM_CANUNDO, 0, 0));
  // Tab is no text: it moves the focus on.
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), form_->PlayBitBtn);
  EXPECT_EQ(Text(), L"\r\nog a");
}

TEST_F(MemoControlTest, CopyCutAndPasteGoThroughTheClipboardWithWindowsLineBreaks) {
  SetText(L"one\r\ntwo\r\nthree");
  Select(0, 8);  // "one\r\ntwo"
  Key('C', false, true);
  ASSERT_TRUE(OpenClipboard(memo_));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(data))), L"one\r\ntwo");
  GlobalUnlock(data);
  CloseClipboard();
  Key(VK_END, false, true);
  Key('V', false, true);
  EXPECT_EQ(Text(), L"one\r\ntwo\r\nthreeone\r\ntwo");
  Select(0, 5);
  Key('X', false, true);
  EXPECT_EQ(Text(), L"two\r\nthreeone\r\ntwo");
  Key(VK_INSERT, true, false);  // Shift+Insert pastes
  EXPECT_EQ(Text(), L"one\r\ntwo\r\nthreeone\r\ntwo");
}

TEST_F(MemoControlTest, MouseClickPlacesTheCaretDoubleClickSelectsAWordDragSelects) {
  SetText(L"first line\r\nsecond words here");
  const int row = 1 + 13 / 2;  // the middle of the first row
  SetFocus(form_->ModeItems[2]);
  Mouse(WM_LBUTTONDOWN, 1 + TextWidth(L"fir") + 1, row);
  Mouse(WM_LBUTTONUP, 1 + TextWidth(L"fir") + 1, row);
  EXPECT_EQ(GetFocus(), memo_);
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{3, 3}));
  Mouse(WM_LBUTTONDBLCLK, 1 + TextWidth(L"second wo"), row + 13);
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{19, 24}));  // "words"
  Mouse(WM_LBUTTONUP, 1 + TextWidth(L"second wo"), row + 13);
  // From the start of "line" down to after "second".
  Mouse(WM_LBUTTONDOWN, 1 + TextWidth(L"first "), row);
  PostMessageW(memo_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1 + TextWidth(L"second"), row + 13));
  Mouse(WM_LBUTTONUP, 1 + TextWidth(L"second"), row + 13);
  const auto [from, to] = Selection();
  EXPECT_EQ(from, 6u);
  EXPECT_EQ(to, 18u);
}

TEST_F(MemoControlTest, WheelAndScrollBarScrollTheViewByRowsAndPages) {
  std::wstring text;
  for (int i = 0; i < 100; ++i)
    text += L"line " + std::to_wstring(i) + L"\r\n";
  text += L"last";
  SetText(text);
  EXPECT_EQ(TopLine(), 0);
  SendMessageW(memo_, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_EQ(TopLine(), 3);  // three rows a notch
  SendMessageW(memo_, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(TopLine(), 4);
  SendMessageW(memo_, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(TopLine(), 7);
  SendMessageW(memo_, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(TopLine(), 98);  // the last three lines in view
  SendMessageW(memo_, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_EQ(TopLine(), 98);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(memo_, SB_VERT, &info);
  EXPECT_EQ(info.nPos, 98);
  EXPECT_EQ(info.nMax - static_cast<int>(info.nPage) + 1, 98);
  SendMessageW(memo_, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(TopLine(), 0);
  // Ctrl+End takes the caret, and the view, to the end.
  Key(VK_END, false, true);
  EXPECT_EQ(TopLine(), 98);
}

TEST_F(MemoControlTest, AnswersTheEditControlsMessagesOfTextAndLines) {
  SetText(L"ab\r\ncd\rlong third line");
  EXPECT_EQ(Text(), L"ab\r\ncd\r\nlong third line");
  EXPECT_EQ(GetWindowTextLengthW(memo_), 23);
  EXPECT_EQ(SendMessageW(memo_, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(memo_, EM_LINEINDEX, 2, 0), 8);
  EXPECT_EQ(SendMessageW(memo_, EM_LINEINDEX, 3, 0), -1);
  EXPECT_EQ(SendMessageW(memo_, EM_LINELENGTH, 9, 0), 15);
  EXPECT_EQ(SendMessageW(memo_, EM_LINEFROMCHAR, 5, 0), 1);
  // Places: the start of the second line stands one row down, a pixel in from the frame.
  EXPECT_EQ(SendMessageW(memo_, EM_POSFROMCHAR, 4, 0), MAKELRESULT(1, 1 + 13));
  EXPECT_EQ(SendMessageW(memo_, EM_CHARFROMPOS, 0, MAKELPARAM(2, 1 + 13 + 6)), MAKELRESULT(4, 1));
  wchar_t line[16] = {};
  line[0] = 15;
  EXPECT_EQ(SendMessageW(memo_, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 2);
  EXPECT_EQ(std::wstring(line, 2), L"cd");
  Select(4, 6);
  SendMessageW(memo_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"x\r\ny"));
  EXPECT_EQ(Text(), L"ab\r\nx\r\ny\r\nlong third line");
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{8, 8}));
  SendMessageW(memo_, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(), L"ab\r\ncd\r\nlong third line");
  // A selection whose end stands between CR and LF ends with its line.
  Select(0, 3);
  SendMessageW(memo_, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(), L"\r\ncd\r\nlong third line");
}

TEST_F(MemoControlTest, ScreenReadersReadItAsAnEditControl) {
  SetText(L"Северная : 31150\r\nНайдено АТС: 1");
  // The accessibility layer as a screen reader calls it (loaded here as a reader loads it).
  HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
  HMODULE oleaut = LoadLibraryW(L"oleaut32.dll");
  ASSERT_NE(oleacc, nullptr);
  ASSERT_NE(oleaut, nullptr);
  using FromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
  using FreeString = void(WINAPI*)(BSTR);
  // Through the type of a function of no arguments, as GetProcAddress gives them all.
  const auto from_window = reinterpret_cast<FromWindow>(
      reinterpret_cast<void (*)()>(GetProcAddress(oleacc, "AccessibleObjectFromWindow")));
  const auto free_string = reinterpret_cast<FreeString>(
      reinterpret_cast<void (*)()>(GetProcAddress(oleaut, "SysFreeString")));
  ASSERT_NE(from_window, nullptr);
  win32::TComPtr<IAccessible> accessible;
  ASSERT_EQ(from_window(memo_, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                        reinterpret_cast<void**>(accessible.out())),
            S_OK);
  ASSERT_TRUE(accessible);
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role{};
  EXPECT_EQ(accessible->get_accRole(self, &role), S_OK);
  EXPECT_EQ(role.vt, VT_I4);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
  BSTR value = nullptr;
  EXPECT_EQ(accessible->get_accValue(self, &value), S_OK);
  EXPECT_EQ(std::wstring(value != nullptr ? value : L""), Text());
  free_string(value);
}

}  // namespace
}  // namespace ern::test
