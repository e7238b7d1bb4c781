#include "win32/main_window.h"

#include <exception>
#include <string_view>
#include <utility>

#include "files/texts.h"
#include "sorting/failure_text.h"
#include "sorting/report_run.h"
#include "sorting/start_up.h"
#include "win32/layout.h"
#include "win32/message_boxes.h"
#include "win32/resource_ids.h"
#include "win32/wide_text.h"
#include "win32/window_font.h"

namespace ern::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"TMainForm";
constexpr wchar_t kOldProc[] = L"ern.memo.proc";

// A title bar with the system menu and the close box only, and a border that does not resize. The
// window paints its ground under its controls too: the inside of the group box is nobody else's.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kWindowExStyle = WS_EX_WINDOWEDGE;

constexpr std::string_view kTitle = "ЭРН - Обработка отчетов ВЕЛТ"_w;
constexpr std::string_view kModeCaption = " Упорядочить разговоры в отчетах "_w;
constexpr std::string_view kModeItemTexts[] = {
    " по наименованию пункта установки АТС "_w,
    " по дате разговора "_w,
    " по обоим параметрам "_w,
};
constexpr std::string_view kPlayCaption = " Обработка "_w;
constexpr std::string_view kCloseCaption = " Выход "_w;
constexpr std::string_view kDoneText = "Выполнено"_w;
constexpr std::string_view kDoneCaption = "ЭРН"_w;

// Tab and Esc are the dialog manager's in the log (Tab goes on to the next control, Esc does
// nothing); Enter and every other key are the log's own. Tabbing into the log selects nothing.
LRESULT CALLBACK MemoProc(HWND memo, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto old = reinterpret_cast<WNDPROC>(GetPropW(memo, kOldProc));
  if (message == WM_GETDLGCODE && lparam != 0) {
    const MSG* key = reinterpret_cast<const MSG*>(lparam);
    if (key->message == WM_KEYDOWN && (key->wParam == VK_TAB || key->wParam == VK_ESCAPE))
      return DLGC_WANTCHARS | DLGC_WANTARROWS;
  }
  if (message == WM_NCDESTROY) {
    RemovePropW(memo, kOldProc);
    SetWindowLongPtrW(memo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return CallWindowProcW(old, memo, message, wparam, lparam);
}

void RegisterWindowClass(HINSTANCE module) {
  WNDCLASSEXW window_class{};
  if (GetClassInfoExW(module, kWindowClass, &window_class))
    return;
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = module;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);
}

// The busy cursor while a run is under way; the one before comes back however the run ends.
class BusyCursor {
 public:
  BusyCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~BusyCursor() { SetCursor(previous_ != nullptr ? previous_ : LoadCursorW(nullptr, IDC_ARROW)); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  HCURSOR previous_;
};

}  // namespace

TMainWindow::TMainWindow(HINSTANCE module) : module_(module), dpi_(ScreenDpi()) {
  RegisterWindowClass(module_);
  font_ = CreateWindowFont(dpi_);
  const int scale = dpi_ / 96 > 1 ? dpi_ / 96 : 1;
  play_glyph_ = std::make_unique<TGlyph>(module_, ERN_PLAY_GLYPH, scale);
  close_glyph_ = std::make_unique<TGlyph>(module_, ERN_CLOSE_GLYPH, scale);

  const TBox client = Scaled(kClientBox, dpi_);
  RECT outer{0, 0, client.Width, client.Height};
  AdjustWindowRectEx(&outer, kWindowStyle, FALSE, kWindowExStyle);
  window_ = CreateWindowExW(kWindowExStyle, kWindowClass, WideText(kTitle).c_str(), kWindowStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                            outer.bottom - outer.top, nullptr, nullptr, module_, nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));

  icon_ =
      static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(ERN_ICON), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  small_icon_ = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(ERN_ICON), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), 0));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));

  BuildControls();
  log_ = std::make_unique<TMemoLog>(Memo1);
  CatchAll([this] { FormCreate(window_); });
}

TMainWindow::~TMainWindow() {
  if (IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (icon_ != nullptr)
    DestroyIcon(icon_);
  if (small_icon_ != nullptr)
    DestroyIcon(small_icon_);
  if (font_ != nullptr)
    DeleteObject(font_);
}

HWND TMainWindow::AddControl(const wchar_t* window_class, const std::wstring& text, DWORD style,
                             DWORD ex_style, int id, int left, int top, int width, int height) {
  HWND control = CreateWindowExW(
      ex_style, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, left, top, width, height,
      window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module_, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return control;
}

void TMainWindow::BuildControls() {
  // The order of creation is the tab order and the order from top to bottom: the mode group's
  // items above its frame, the log, the processing button, the exit button. The bevel comes last,
  // below all others, and paints only around them.
  const TBox group = Scaled(kModeGroupBox, dpi_);
  const int line_height = LineHeight(font_);
  for (int i = 0; i < kModeItems; ++i) {
    const TBox item = ModeItemBox(group, line_height, i, dpi_);
    const DWORD style = BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
    ModeItems[static_cast<std::size_t>(i)] =
        AddControl(L"BUTTON", WideText(kModeItemTexts[i]), style, 0, kModeItemId + i, item.Left,
                   item.Top, item.Width, item.Height);
  }
  // Checking an item makes it the group's tab stop.
  SendMessageW(ModeItems[2], BM_SETCHECK, BST_CHECKED, 0);
  SetWindowLongPtrW(ModeItems[2], GWL_STYLE,
                    GetWindowLongPtrW(ModeItems[2], GWL_STYLE) | WS_TABSTOP);
  ModeRadioGroup = AddControl(L"BUTTON", WideText(kModeCaption), BS_GROUPBOX | WS_GROUP, 0,
                              kModeGroupId, group.Left, group.Top, group.Width, group.Height);

  const TBox memo = Scaled(kMemoBox, dpi_);
  Memo1 =
      AddControl(L"EDIT", L"",
                 WS_GROUP | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                 WS_EX_CLIENTEDGE, kMemoId, memo.Left, memo.Top, memo.Width, memo.Height);
  SetPropW(Memo1, kOldProc, reinterpret_cast<HANDLE>(GetWindowLongPtrW(Memo1, GWLP_WNDPROC)));
  SetWindowLongPtrW(Memo1, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MemoProc));

  const TBox play = Scaled(kPlayBox, dpi_);
  PlayBitBtn = AddControl(L"BUTTON", WideText(kPlayCaption), BS_OWNERDRAW | WS_GROUP | WS_TABSTOP,
                          0, kPlayId, play.Left, play.Top, play.Width, play.Height);
  const TBox close = Scaled(kCloseBox, dpi_);
  CloseBitBtn = AddControl(L"BUTTON", WideText(kCloseCaption), BS_OWNERDRAW | WS_GROUP | WS_TABSTOP,
                           0, kCloseId, close.Left, close.Top, close.Width, close.Height);
  MakeDialogButton(PlayBitBtn);
  MakeDialogButton(CloseBitBtn);

  // A one-pixel sunken frame along the edges of the client area; it takes neither focus nor
  // clicks.
  const TBox bevel = Scaled(kBevelBox, dpi_);
  Bevel1 = AddControl(L"STATIC", L"", WS_GROUP | WS_DISABLED | WS_CLIPSIBLINGS, WS_EX_STATICEDGE,
                      kBevelId, bevel.Left, bevel.Top, bevel.Width, bevel.Height);
  last_focus_ = ModeItems[2];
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
  SetFocus(last_focus_ != nullptr ? last_focus_ : ModeItems[2]);
}

int TMainWindow::ModeIndex() const {
  for (int i = 0; i < kModeItems; ++i) {
    if (SendMessageW(ModeItems[static_cast<std::size_t>(i)], BM_GETCHECK, 0, 0) == BST_CHECKED)
      return i;
  }
  return 2;
}

template <typename Handler>
void TMainWindow::CatchAll(Handler&& handler) {
  HWND had_focus = GetFocus();
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    log_->Flush();
    ShowBox(window_, TBoxIcon::Stop, WideText(kTitle),
            WideText(FailureText(std::current_exception())));
  }
  log_->Flush();
  KeepFocus(had_focus);
}

void TMainWindow::FormCreate(HWND /*Sender*/) {
  StartUp(State, *log_);
}

void TMainWindow::PlayBitBtnClick(HWND /*Sender*/) {
  EnableWindow(CloseBitBtn, FALSE);
  EnableWindow(ModeRadioGroup, FALSE);
  for (HWND item : ModeItems)
    EnableWindow(item, FALSE);
  // The run handles no window messages: show the disabled controls before it starts.
  RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  State.SortMode = ModeIndex();
  {
    BusyCursor busy;
    ProcessReports(State, *log_);
    log_->Flush();
  }
  ShowBox(window_, TBoxIcon::Information, WideText(kDoneCaption), WideText(kDoneText));
  EnableWindow(PlayBitBtn, FALSE);
  EnableWindow(CloseBitBtn, TRUE);
}

void TMainWindow::CloseBitBtnClick(HWND /*Sender*/) {
  PostMessageW(window_, WM_CLOSE, 0, 0);
}

void TMainWindow::KeepFocus(HWND had_focus) {
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(window_, focus) && IsWindowEnabled(focus))
    return;
  if (!IsWindowVisible(window_) || GetActiveWindow() != window_)
    return;
  // A disabled control loses the focus; it goes on to the next control in the tab order.
  HWND from = had_focus != nullptr && IsChild(window_, had_focus) ? had_focus : nullptr;
  if (HWND next = GetNextDlgTabItem(window_, from, FALSE))
    SetFocus(next);
}

void TMainWindow::Command(int id, int code) {
  switch (id) {
    case kPlayId:
      if (code == BN_CLICKED)
        CatchAll([this] { PlayBitBtnClick(PlayBitBtn); });
      break;
    case kCloseId:
      if (code == BN_CLICKED)
        CatchAll([this] { CloseBitBtnClick(CloseBitBtn); });
      break;
    case kMemoId:
      if (code == EN_CHANGE && log_ != nullptr)
        log_->Changed();
      break;
    default:
      // IDCANCEL (Esc) among them: no control of the window cancels anything.
      break;
  }
}

LRESULT CALLBACK TMainWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<TMainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr)
    return DefWindowProcW(window, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT TMainWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case DM_GETDEFID:
      // Enter on a control that is no button presses the processing button.
      return MAKELRESULT(kPlayId, DC_HASDEFID);
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      const bool close_focused = GetFocus() == CloseBitBtn;
      if (item.hwndItem == PlayBitBtn)
        DrawGlyphButton(item, *play_glyph_, !close_focused, Scaled(kGlyphSpacing, dpi_));
      else if (item.hwndItem == CloseBitBtn)
        DrawGlyphButton(item, *close_glyph_, close_focused, Scaled(kGlyphSpacing, dpi_));
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // The controls stand on the button face, as on a dialog.
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case kFocusChanged:
      InvalidateRect(PlayBitBtn, nullptr, FALSE);
      InvalidateRect(CloseBitBtn, nullptr, FALSE);
      return 0;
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
