// The main window on Windows: the controls of the window table at their places, in the window's
// font, and the keys, boxes and cursor of a bitmap-button dialog.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "exchanges/main_state.h"
#include "win32/glyph_button.h"
#include "win32/memo_log.h"

namespace ern::win32 {

// The control identifiers (WM_COMMAND).
enum : int {
  kModeGroupId = 100,
  kModeItemId = 101,  // 101 to 103, in the order of the items
  kMemoId = 104,
  kPlayId = 105,
  kCloseId = 106,
  kBevelId = 107,
};

class TMainWindow {
 public:
  // Builds the window and its controls, hidden, then runs FormCreate; an error of FormCreate is
  // shown in the error box before the window opens. The module holds the glyphs and the icon.
  explicit TMainWindow(HINSTANCE module = GetModuleHandleW(nullptr));
  ~TMainWindow();
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  // Shows the window, centred on the screen the first time.
  void Show();

  HWND Handle() const { return window_; }
  // The controls, children of the window.
  HWND Bevel1 = nullptr;
  HWND ModeRadioGroup = nullptr;
  std::array<HWND, 3> ModeItems{};
  HWND Memo1 = nullptr;
  HWND PlayBitBtn = nullptr;
  HWND CloseBitBtn = nullptr;
  // ExchangeCount, SortMode and Exchanges.
  TMainState State;

  // The dots per inch that the window is laid out for, and its font.
  int Dpi() const { return dpi_; }
  HFONT Font() const { return font_; }
  // The index of the checked item of ModeRadioGroup (2 where none is checked).
  int ModeIndex() const;
  TMemoLog& RunLog() { return *log_; }

  // The event handlers; Sender is the control that raised the event and is not used.
  void FormCreate(HWND Sender);
  void PlayBitBtnClick(HWND Sender);
  void CloseBitBtnClick(HWND Sender);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void BuildControls();
  HWND AddControl(const wchar_t* window_class, const std::wstring& text, DWORD style,
                  DWORD ex_style, int id, int left, int top, int width, int height);
  void Command(int id, int code);
  // Runs an event handler; an error that escapes it is shown in the error box.
  template <typename Handler>
  void CatchAll(Handler&& handler);
  // The focus on an enabled control after the controls changed; had_focus: the control that had
  // it before.
  void KeepFocus(HWND had_focus);

  HINSTANCE module_;
  HWND window_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  std::unique_ptr<TGlyph> play_glyph_;
  std::unique_ptr<TGlyph> close_glyph_;
  HICON icon_ = nullptr;
  HICON small_icon_ = nullptr;
  std::unique_ptr<TMemoLog> log_;
  HWND last_focus_ = nullptr;
  bool shown_ = false;
};

}  // namespace ern::win32
