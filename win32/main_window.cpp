#include "win32/main_window.h"

#include <exception>
#include <optional>
#include <string>

#include "ui/message_boxes.h"
#include "ui/window_texts.h"
#include "win32/layout.h"
#include "win32/message_boxes.h"
#include "win32/message_loop.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"
#include "win32/window_font.h"

namespace ern::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"TMainForm";

// A title bar with the system menu and the close box only, and a border that does not resize. The
// window paints its ground under its controls too: the inside of the group box is nobody else's.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kWindowExStyle = WS_EX_WINDOWEDGE;

HICON LoadProgramIcon(HINSTANCE module, int width_metric, int height_metric) {
  return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(ERN_ICON), IMAGE_ICON,
                                       GetSystemMetrics(width_metric),
                                       GetSystemMetrics(height_metric), 0));
}

}  // namespace

TMainWindow::TMainWindow(HINSTANCE module) : module_(module), dpi_(ScreenDpi()) {
  RegisterWindowClass(
      module_, {.Name = kWindowClass, .Background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
      ObjectWindowProc<TMainWindow>);
  font_ = CreateWindowFont(dpi_);
  // Glyphs grow by whole pixels only, so that they stay sharp.
  const int scale = dpi_ / ui::kLayoutDotsPerInch > 1 ? dpi_ / ui::kLayoutDotsPerInch : 1;
  play_glyph_ = std::make_unique<TGlyph>(module_, ERN_PLAY_GLYPH, scale);
  close_glyph_ = std::make_unique<TGlyph>(module_, ERN_CLOSE_GLYPH, scale);

  RECT outer{0, 0, Scaled(ui::kClientWidth, dpi_), Scaled(ui::kClientHeight, dpi_)};
  AdjustWindowRectEx(&outer, kWindowStyle, FALSE, kWindowExStyle);
  window_ = CreateWindowExW(kWindowExStyle, kWindowClass, WideText(ui::kTitle).c_str(),
                            kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                            outer.bottom - outer.top, nullptr, nullptr, module_, this);
  icon_.reset(LoadProgramIcon(module_, SM_CXICON, SM_CYICON));
  small_icon_.reset(LoadProgramIcon(module_, SM_CXSMICON, SM_CYSMICON));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.get()));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_.get()));

  BuildControls();
  memo_box_ = std::make_unique<TControlMemoBox>(memo_control_);
  behaviour_ = std::make_unique<ui::TMainFormBehaviour>(*this, *memo_box_);
  behaviour_->FormCreate();
}

TMainWindow::~TMainWindow() {
  // Its controls with it: Memo1 lets its object go before the object does.
  DestroyObjectWindow(window_, this);
}

HWND TMainWindow::AddControl(const wchar_t* window_class, const std::wstring& text, DWORD style,
                             DWORD ex_style, int id, const ui::TPlace& place, void* object) {
  HWND control =
      CreateWindowExW(ex_style, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                      place.Left, place.Top, place.Width, place.Height, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module_, object);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  return control;
}

void TMainWindow::BuildControls() {
  using ui::PlaceOf;
  using ui::TControl;
  // The order of creation is the tab order (ui::kTabOrder) and the order from top to bottom: the
  // mode group's items above its frame, the log, the processing button, the exit button. The
  // bevel comes last, below all others, and paints only around them.
  const ui::TPlace group = Scaled(PlaceOf(TControl::ModeRadioGroup), dpi_);
  const int line_height = LineHeight(font_.get());
  for (int i = 0; i < ui::kModeItemCount; ++i) {
    const DWORD style = BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
    ModeItems[static_cast<std::size_t>(i)] =
        AddControl(L"BUTTON", WideText(ui::ModeItemText(i)), style, 0, kModeItemId + i,
                   ModeItemPlace(group, line_height, i, dpi_));
  }
  // The checked item is the group's tab stop.
  HWND checked = ModeItems[ui::kInitialModeItem];
  SendMessageW(checked, BM_SETCHECK, BST_CHECKED, 0);
  SetWindowLongPtrW(checked, GWL_STYLE, GetWindowLongPtrW(checked, GWL_STYLE) | WS_TABSTOP);
  ModeRadioGroup = AddControl(L"BUTTON", WideText(ui::kModeGroupCaption), BS_GROUPBOX | WS_GROUP, 0,
                              kModeGroupId, group);

  // The window's own text box: Windows' edit controls lay out every line they take, which a log
  // of a million lines cannot afford (memo_control.h).
  TMemoControl::Register(module_);
  Memo1 =
      AddControl(TMemoControl::kClassName, L"", WS_GROUP | WS_TABSTOP | WS_VSCROLL,
                 WS_EX_CLIENTEDGE, kMemoId, Scaled(PlaceOf(TControl::Memo1), dpi_), &memo_control_);

  PlayBitBtn =
      AddControl(L"BUTTON", WideText(ui::kPlayCaption), BS_OWNERDRAW | WS_GROUP | WS_TABSTOP, 0,
                 kPlayId, Scaled(PlaceOf(TControl::PlayBitBtn), dpi_));
  CloseBitBtn =
      AddControl(L"BUTTON", WideText(ui::kCloseCaption), BS_OWNERDRAW | WS_GROUP | WS_TABSTOP, 0,
                 kCloseId, Scaled(PlaceOf(TControl::CloseBitBtn), dpi_));
  MakeDialogButton(PlayBitBtn);
  MakeDialogButton(CloseBitBtn);

  // A one-pixel sunken frame along the edges of the client area; it takes neither focus nor
  // clicks.
  Bevel1 = AddControl(L"STATIC", L"", WS_GROUP | WS_DISABLED | WS_CLIPSIBLINGS, WS_EX_STATICEDGE,
                      kBevelId, Scaled(PlaceOf(TControl::Bevel1), dpi_));
  last_focus_ = checked;
}

void TMainWindow::Show() {
  if (!shown_) {
    shown_ = true;
    RECT outer{};
    GetWindowRect(window_, &outer);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetForegroundWindow(window_);
  if (last_focus_ != nullptr && IsWindowEnabled(last_focus_))
    SetFocus(last_focus_);
  else
    KeepFocus(last_focus_);
}

void TMainWindow::SetControls(const ui::TControls& enabled) {
  HWND had_focus = GetFocus();
  EnableWindow(PlayBitBtn, enabled.PlayBitBtn);
  EnableWindow(CloseBitBtn, enabled.CloseBitBtn);
  EnableWindow(ModeRadioGroup, enabled.ModeRadioGroup);
  for (HWND item : ModeItems)
    EnableWindow(item, enabled.ModeRadioGroup);
  if (!IsWindowVisible(window_))
    return;
  KeepFocus(had_focus);
  // A run handles no messages: paint the change now.
  RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

int TMainWindow::SelectedModeItem() const {
  for (int i = 0; i < ui::kModeItemCount; ++i) {
    if (SendMessageW(ModeItems[static_cast<std::size_t>(i)], BM_GETCHECK, 0, 0) == BST_CHECKED)
      return i;
  }
  return ui::kInitialModeItem;
}

void TMainWindow::SetBusyCursor(bool busy) {
  busy_ = busy;
  SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void TMainWindow::ShowBox(const ui::TMessageBox& box) {
  ShowMessageBox(window_, box);
}

void TMainWindow::DiscardInput() {
  DropQueuedInput();
}

void TMainWindow::CloseWindow() {
  SendMessageW(window_, WM_CLOSE, 0, 0);
}

void TMainWindow::KeepFocus(HWND had_focus) {
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(window_, focus) && IsWindowEnabled(focus))
    return;
  if (GetActiveWindow() != window_)
    return;
  // A disabled control loses the focus; it goes on to the next control in the tab order.
  HWND from = had_focus != nullptr && IsChild(window_, had_focus) ? had_focus : nullptr;
  if (HWND next = GetNextDlgTabItem(window_, from, FALSE))
    SetFocus(next);
}

bool TMainWindow::DialogKey(const MSG& key) {
  std::optional<ui::TKey> which;
  if (key.wParam == VK_RETURN)
    which = ui::TKey::Enter;
  else if (key.wParam == VK_ESCAPE)
    which = ui::TKey::Escape;
  if (!which)
    return false;
  std::optional<ui::TControl> focus;
  if (key.hwnd == PlayBitBtn)
    focus = ui::TControl::PlayBitBtn;
  else if (key.hwnd == CloseBitBtn)
    focus = ui::TControl::CloseBitBtn;
  else if (key.hwnd == Memo1)
    focus = ui::TControl::Memo1;
  else if (key.hwnd == ModeRadioGroup)
    focus = ui::TControl::ModeRadioGroup;
  for (HWND item : ModeItems) {
    if (key.hwnd == item)
      focus = ui::TControl::ModeRadioGroup;
  }
  // No control has the focus (all that had it are disabled): a key presses nothing.
  if (!focus)
    return true;
  return behaviour_->KeyPressed(*which, *focus);
}

void TMainWindow::Command(int id, int code) {
  if (id == kPlayId && code == BN_CLICKED)
    behaviour_->PlayBitBtnClick();
  else if (id == kCloseId && code == BN_CLICKED)
    behaviour_->CloseBitBtnClick();
  // Anything else, IDCANCEL among it, cancels nothing.
}

LRESULT TMainWindow::Receive(UINT message, WPARAM wparam, LPARAM lparam) {
  // No exception may cross a window procedure: the application's catch-all shows it in the
  // error box, and the message loop goes on.
  try {
    return Handle(message, wparam, lparam);
  } catch (...) {
    ShowMessageBox(window_, ui::ErrorBox(std::current_exception()));
    return 0;
  }
}

LRESULT TMainWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case kDialogKey:
      return DialogKey(*reinterpret_cast<const MSG*>(lparam)) ? TRUE : FALSE;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      // Enter presses the exit button while it has the focus, else the processing button: that
      // one is marked as the default button.
      const bool close_focused = GetFocus() == CloseBitBtn;
      const int spacing = Scaled(ui::kGlyphSpacing, dpi_);
      if (item.hwndItem == PlayBitBtn)
        DrawGlyphButton(item, *play_glyph_, !close_focused, spacing);
      else if (item.hwndItem == CloseBitBtn)
        DrawGlyphButton(item, *close_glyph_, close_focused, spacing);
      return TRUE;
    }
    case kFocusChanged:
      InvalidateRect(PlayBitBtn, nullptr, FALSE);
      InvalidateRect(CloseBitBtn, nullptr, FALSE);
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // The controls stand on the button face, as on a dialog.
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR:
      if (busy_) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      // As a dialog does: the control that had the focus gets it back.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_, focus))
          last_focus_ = focus;
      } else if (last_focus_ != nullptr && IsWindowEnabled(last_focus_)) {
        SetFocus(last_focus_);
        return 0;
      }
      break;
    case WM_CLOSE:
      // The exit button, the close box, the system menu and Alt+F4 alike; not while a run or
      // one of its boxes is under way.
      if (behaviour_ != nullptr && behaviour_->CloseRequested())
        DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace ern::win32
