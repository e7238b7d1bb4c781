/*
 * Lets a test drive real windows from its own thread. A message box runs its own loop inside the
 * call that opened it, so the test can't act until it closes; a thread timer, dispatched by that
 * loop, reads the box, hands it to the innermost living watch through current_watch and posts
 * Enter to it. The timer has to be installed on the tests' thread before a box opens, or nothing
 * here would close it. Keys are posted and then drained through the program's own message
 * handling, and the other helpers read, measure and draw, or write the input files.
 */
#include "tests/win32/win32_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "win32/message_loop.h"
#include "win32/owned.h"

namespace ern::test {

namespace {

// The innermost living watch, or null outside one; touched only on the thread that runs the tests
// and the timer.
TBoxWatch* current_watch = nullptr;

struct TSearch {
  const wchar_t* window_class;
  HWND found;
};

// FALSE ends the enumeration at the first match; with none, found keeps the null it started with.
BOOL CALLBACK MatchVisible(HWND window, LPARAM search) {
  auto* wanted = reinterpret_cast<TSearch*>(search);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wstring(name) == wanted->window_class && IsWindowVisible(window)) {
    wanted->found = window;
    return FALSE;
  }
  return TRUE;
}

// The text of the box: the static control that is not its icon.
TBoxSeen Read(HWND box) {
  TBoxSeen seen;
  seen.Caption = TextOf(box);
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    if (std::wstring(name) != L"Static")
      continue;
    // The style's type bits tell the icon from the text, as both are of class Static. Of several
    // texts the first that isn't empty counts.
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      seen.Icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    else if (seen.Text.empty())
      seen.Text = TextOf(child);
  }
  return seen;
}

// Timer messages come only when no other message waits: the Enter posted to a box has been taken
// before the next look.
void CALLBACK LookForBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = VisibleThreadWindow(L"#32770");
  if (box == nullptr)
    return;
  // Read before the Enter is posted, while the box still stands.
  const TBoxSeen seen = Read(box);
  if (current_watch != nullptr) {
    current_watch->Seen(seen);
  } else {
    // The failure doesn't return: the box is still closed below, so the test goes on instead of
    // hanging.
    ADD_FAILURE() << "unexpected box: " << seen.Caption << ": " << seen.Text;
  }
  // Enter on the box's button, through the box's own loop.
  HWND focus = GetFocus();
  HWND target = focus != nullptr && IsChild(box, focus) ? focus : box;
  PostMessageW(target, WM_KEYDOWN, VK_RETURN, 1);
  // Bits 30 and 31 mark a key that was down and is now let go; the low 1 is the repeat count.
  PostMessageW(target, WM_KEYUP, VK_RETURN, 0xC0000001);
}

}  // namespace

std::wstring Wide(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

std::string Utf8(const std::wstring& wide) {
  const std::u8string bytes = std::filesystem::path(wide).u8string();
  return std::string(bytes.begin(), bytes.end());
}

std::string TextOf(HWND window) {
  // One more than the length, for the terminating null; the resize then cuts to what was really
  // copied, which is nothing if the call fails.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

std::vector<COLORREF> DrawnPixels(int width, int height, const std::function<void(HDC)>& draw) {
  const win32::TWindowDc screen;
  const win32::TOwnedDc dc(CreateCompatibleDC(screen.get()));
  // Made compatible with the screen, not with dc: a new memory DC holds a monochrome bitmap, and
  // one compatible with it would lose the colours.
  const win32::TOwnedBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
  const win32::TSelection drawn_into(dc.get(), bitmap.get());
  draw(dc.get());
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      pixels.push_back(GetPixel(dc.get(), x, y));
  }
  return pixels;
}

SIZE TextExtent(HFONT font, const std::wstring& text) {
  const win32::TWindowDc screen;
  const win32::TSelection in_font(screen.get(), font);
  SIZE size{};
  GetTextExtentPoint32W(screen.get(), text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

// Watches nest: each remembers the one it displaces and its destructor puts that back, so they
// must end in the reverse order of their making.
TBoxWatch::TBoxWatch(std::function<void(const TBoxSeen&)> on_box)
    : on_box_(std::move(on_box)), outer_(current_watch) {
  current_watch = this;
}

TBoxWatch::~TBoxWatch() {
  current_watch = outer_;
}

void TBoxWatch::Seen(const TBoxSeen& box) {
  // Recorded before the callback runs, so on_box already finds this box last in Boxes.
  Boxes.push_back(box);
  if (on_box_)
    on_box_(box);
}

HWND VisibleThreadWindow(const wchar_t* window_class) {
  TSearch search{window_class, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchVisible, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void TBoxWatch::Install() {
  // Without a window the timer belongs to the calling thread and the id 0 is ignored, so a second
  // call would add a second timer.
  SetTimer(nullptr, 0, 20, LookForBox);
}

bool Pump(HWND window) {
  bool quit = false;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Noted, not passed on, and the draining continues, so neither the quit nor messages behind
      // it leak into the next test.
      quit = true;
      continue;
    }
    win32::HandleMessage(window, message);
  }
  return quit;
}

bool PressKey(HWND window, UINT key, bool shift, bool control) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // Posted keys don't change the thread's key state, so Shift and Ctrl are set by hand and let go
  // only after Pump has handled the key.
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  keys[VK_CONTROL] = control ? 0x80 : 0;
  SetKeyboardState(keys);
  HWND focus = GetFocus();
  HWND target = focus != nullptr ? focus : window;
  const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  PostMessageW(target, WM_KEYDOWN, key, 1 | (static_cast<LPARAM>(scan) << 16));
  // For Enter, scan code 0x1C, the key down carries 0x001C0001 and the key up 0xC01C0001.
  PostMessageW(target, WM_KEYUP, key, 1 | (static_cast<LPARAM>(scan) << 16) | 0xC0000000);
  const bool quit = Pump(window);
  keys[VK_SHIFT] = 0;
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  return quit;
}

std::string Controls(const win32::TMainWindow& form) {
  // Tells each control's own state: a control still reads "on" while a modal box has its parent
  // window disabled.
  const auto on = [](HWND w) { return IsWindowEnabled(w) ? "on" : "off"; };
  return std::string("Play ") + on(form.PlayBitBtn) + ", Close " + on(form.CloseBitBtn) +
         ", Group " + on(form.ModeRadioGroup) + " (" + on(form.ModeItems[0]) + " " +
         on(form.ModeItems[1]) + " " + on(form.ModeItems[2]) + ")";
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines)
    bytes += W(line) + "\r\n";
  WriteBytes(path, bytes);
}

void WriteOneExchange() {
  WriteLines("Северная/pasport.dat", {"Site=Северная", "Cell=100", "Number1=31150"});
  MakeFolders("ОТЧЕТЫ");
}

}  // namespace ern::test
