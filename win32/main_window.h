// The main window on Windows: the window's behaviour (ui/) mapped onto native controls. The
// controls stand at the layout's places, scaled to the screen's dots per inch, in the window's
// font; clicks, Enter and Esc and the closing of the window go to the behaviour, and the
// behaviour's calls come back here as enabled controls, the busy cursor and MessageBoxW boxes.
#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "sorting/main_state.h"
#include "ui/main_form_behaviour.h"
#include "ui/main_view.h"
#include "ui/window_layout.h"
#include "win32/glyph_button.h"
#include "win32/memo_box.h"
#include "win32/memo_control.h"
#include "win32/owned.h"
#include "win32/window_class.h"

namespace ern::win32 {

// The control identifiers (WM_COMMAND): the group, its items in their order, then the others.
enum : int {
  kModeGroupId = 100,
  kModeItemId = 101,  // kModeItemId + index, for each item
  kMemoId = kModeItemId + ui::kModeItemCount,
  kPlayId,
  kCloseId,
  kBevelId,
};

class TMainWindow : public ui::TMainView {
 public:
  // Builds the window and its controls, hidden, then runs FormCreate; its error box comes before
  // the window opens. The module holds the glyphs and the icon.
  explicit TMainWindow(HINSTANCE module = GetModuleHandleW(nullptr));
  ~TMainWindow() override;
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  // Shows the window, centred on the screen the first time.
  void Show();

  HWND Handle() const { return window_; }
  // The controls, children of the window; the items of ModeRadioGroup stand inside its frame.
  HWND Bevel1 = nullptr;
  HWND ModeRadioGroup = nullptr;
  std::array<HWND, ui::kModeItemCount> ModeItems{};
  HWND Memo1 = nullptr;
  HWND PlayBitBtn = nullptr;
  HWND CloseBitBtn = nullptr;

  // The dots per inch that the window is laid out for, and its font.
  int Dpi() const { return dpi_; }
  HFONT Font() const { return font_.get(); }
  ui::TMainFormBehaviour& Behaviour() { return *behaviour_; }
  // ExchangeCount, SortMode and Exchanges.
  TMainState& State() { return behaviour_->State; }

  // TMainView.
  void SetControls(const ui::TControls& enabled) override;
  int SelectedModeItem() const override;
  void SetBusyCursor(bool busy) override;
  void ShowBox(const ui::TMessageBox& box) override;
  void CloseWindow() override;
  void DiscardInput() override;

 private:
  friend LRESULT CALLBACK ObjectWindowProc<TMainWindow>(HWND, UINT, WPARAM, LPARAM);
  // The window's object (window_class.h): the window, and its messages.
  void Attach(HWND window) { window_ = window; }
  LRESULT Receive(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void BuildControls();
  // object: the control's own, for a control of the program's classes.
  HWND AddControl(const wchar_t* window_class, const std::wstring& text, DWORD style,
                  DWORD ex_style, int id, const ui::TPlace& place, void* object = nullptr);
  void Command(int id, int code);
  // Enter or Esc on the window or one of its controls; true where it is used up.
  bool DialogKey(const MSG& key);
  // The focus on an enabled control after the controls changed; had_focus: the control that had
  // it before.
  void KeepFocus(HWND had_focus);

  HINSTANCE module_;
  HWND window_ = nullptr;
  int dpi_ = 96;
  // Before Memo1's object, which has it selected for measuring as long as it lives.
  TOwnedFont font_;
  std::unique_ptr<TGlyph> play_glyph_;
  std::unique_ptr<TGlyph> close_glyph_;
  TOwnedIcon icon_;
  TOwnedIcon small_icon_;
  TMemoControl memo_control_;  // Memo1's object
  std::unique_ptr<TControlMemoBox> memo_box_;
  std::unique_ptr<ui::TMainFormBehaviour> behaviour_;
  HWND last_focus_ = nullptr;
  bool busy_ = false;
  bool shown_ = false;
};

}  // namespace ern::win32
