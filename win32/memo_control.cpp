/*
 * Takes the messages of the text box and turns them into calls on the text, the view and the input
 * code. Receive guards Handle against a failed allocation; Handle offers a message to TextMessage
 * first, then tries its own window messages and leaves the rest to DefWindowProcW. The text keeps
 * a line break as one line feed while the EM_ messages count two positions for it, so positions
 * are converted on the way in and out. The view rests on top_ and end_top_: a new text, size or
 * font must renew end_top_ before the view is placed.
 */
#include "win32/memo_control.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string>

// The window of Memo1: its class, its life, and the messages that reach it. (memo_control_view.cpp
// lays out and draws, memo_control_input.cpp takes keys and mouse.)

namespace ern::win32 {

void TMemoControl::Register(HINSTANCE module) {
  // Without CS_DBLCLKS the second click would come as another WM_LBUTTONDOWN, and WM_LBUTTONDBLCLK
  // would never reach Handle.
  RegisterWindowClass(module, {.Name = kClassName, .Style = CS_DBLCLKS, .Cursor = IDC_IBEAM},
                      ObjectWindowProc<TMemoControl>);
}

TMemoControl::TMemoControl() : measure_(CreateCompatibleDC(nullptr)) {
  // There is no window yet, so this only measures the system font for row_height_ and tab_width_
  // and keeps the DC's first font in measure_font_ for the destructor.
  FontChanged(nullptr);
}

TMemoControl::~TMemoControl() {
  // The members still exist while the body of the destructor runs, so the window goes before text_
  // and measure_ do.
  DestroyObjectWindow(window_, this);
  // The window's font, which outlives the box, is selected no longer.
  if (measure_font_ != nullptr)
    SelectObject(measure_.get(), measure_font_);
}

// Leaves end_top_ and the scroll bar as they were, so a call or a run of calls has to be followed
// by ShowEnd.
void TMemoControl::Append(std::wstring_view text) {
  text_.Append(text);
  column_x_ = -1;
  // Drawn by ShowEnd: the run log appends many times between two drawings.
  InvalidateRect(window_, nullptr, FALSE);
}

void TMemoControl::ShowEnd() {
  // UpdateScrollBar, reached through SetTop, reads this flag and then draws the bar at most once
  // every kScrollBarPace.
  showing_end_ = true;
  end_top_ = EndTop();
  SetTop(end_top_);
  showing_end_ = false;
  UpdateWindow(window_);
}

// The range comes first: it pulls top_ back into a text that became shorter, and
// EnsureCaretVisible then scrolls against the new end.
void TMemoControl::TextChanged(bool by_user) {
  column_x_ = -1;
  UpdateScrollRange();
  EnsureCaretVisible();
  InvalidateRect(window_, nullptr, FALSE);
  if (by_user) {
    // Sent and not posted, so the parent has dealt with the change before this returns. WM_SETTEXT
    // and EM_REPLACESEL pass by_user as false and tell the parent nothing.
    SendMessageW(GetParent(window_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window_), EN_CHANGE),
                 reinterpret_cast<LPARAM>(window_));
  }
}

LRESULT TMemoControl::Receive(UINT message, WPARAM wparam, LPARAM lparam) {
  // No exception may cross a window procedure; the one that can come is running out of memory,
  // and a text box that cannot take a change leaves its text as it was.
  try {
    return Handle(message, wparam, lparam);
  } catch (const std::bad_alloc&) {
    MessageBeep(MB_ICONHAND);
    return 0;
  }
}

LRESULT TMemoControl::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  bool handled = true;
  // handled stays true unless TextMessage knows no case for the message, so a result of 0 from
  // there is still final. WM_SETTEXT thus never reaches DefWindowProcW, and text_ is the only
  // holder of the text.
  const LRESULT result = TextMessage(message, wparam, lparam, &handled);
  if (handled)
    return result;
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      if (create->lpszName != nullptr)
        text_.SetText(create->lpszName);
      UpdateScrollRange();
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming.
      HDC dc = BeginPaint(window_, &paint);
      Draw(dc, paint.rcPaint);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client{};
      GetClientRect(window_, &client);
      Draw(reinterpret_cast<HDC>(wparam), client);
      return 0;
    }
    case WM_ERASEBKGND:
      return TRUE;  // the painting covers the whole box
    case WM_SIZE: {
      const bool at_end = top_ >= end_top_;
      UpdateScrollRange();
      if (at_end)
        SetTop(end_top_);
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    }
    case WM_SETFONT:
      FontChanged(reinterpret_cast<HFONT>(wparam));
      if (LOWORD(lparam) != 0)
        InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_ENABLE:
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_SETFOCUS:
      // The caret is shared by the windows of a thread, so the box makes its own on gaining the
      // focus and destroys it on losing it. A new caret is hidden until ShowCaret.
      CreateCaret(window_, nullptr, 1, row_height_);
      PlaceCaret();
      ShowCaret(window_);
      InvalidateRect(window_, nullptr, FALSE);  // the selection shows while the box has the focus
      return 0;
    case WM_KILLFOCUS:
      DestroyCaret();
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE: {
      // Tab goes on to the next control; every other key is the box's own, Enter among them.
      const auto* key = reinterpret_cast<const MSG*>(lparam);
      if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_TAB)
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
      return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    }
    case WM_KEYDOWN:
      KeyDown(wparam);
      return 0;
    case WM_CHAR:
      Character(static_cast<wchar_t>(wparam));
      return 0;
    case WM_LBUTTONDOWN:
      // The macros keep the sign of the coordinates. While the mouse is captured the pointer may
      // be left of or above the box, and -1 must not turn into 65535.
      MouseDown({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, (wparam & MK_SHIFT) != 0);
      return 0;
    case WM_LBUTTONDBLCLK:
      DoubleClick({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    case WM_MOUSEMOVE:
      MouseMove({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    case WM_LBUTTONUP:
      // ReleaseCapture brings WM_CAPTURECHANGED, which ends the drag. Clearing the state there
      // also covers a capture that another window takes over.
      if (dragging_)
        ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      dragging_ = false;
      KillTimer(window_, kDragTimer);
      return 0;
    case WM_TIMER:
      // Fires once after UpdateScrollBar has set the bar without drawing it; RDW_FRAME takes
      // effect only together with RDW_INVALIDATE.
      if (wparam == kScrollBarTimer) {
        KillTimer(window_, kScrollBarTimer);
        RedrawWindow(window_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      } else if (wparam == kDragTimer && dragging_ && drag_rows_ != 0) {
        // A pointer held still sends no mouse moves, so after scrolling the move is made here, and
        // the selection grows into the row that came into view.
        ScrollRows(drag_rows_);
        POINT point{};
        GetCursorPos(&point);
        ScreenToClient(window_, &point);
        MouseMove(point);
      }
      return 0;
    case WM_MOUSEWHEEL:
      Wheel(GET_WHEEL_DELTA_WPARAM(wparam));
      return 0;
    case WM_VSCROLL:
      Scrolled(LOWORD(wparam));
      return 0;
    case WM_CONTEXTMENU:
      ContextMenu({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    case WM_GETOBJECT:
      // Screen readers take the box for an edit control, whose messages it answers: the
      // accessibility layer's own proxy for edit controls then reads it.
      if (static_cast<LONG>(lparam) == static_cast<LONG>(OBJID_QUERYCLASSNAMEIDX))
        return kEditClassIndex;
      break;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

// Positions in wparam, lparam and the results count a line break as CR LF. In "ab", line break,
// "cd" the letter c is at 3 in text_ and at 4 for the caller.
LRESULT TMemoControl::TextMessage(UINT message, WPARAM wparam, LPARAM lparam, bool* handled) {
  const auto clamp_line = [this](WPARAM line) {
    // Needs LineCount() to be at least 1, since 0 - 1 would wrap round to a huge number.
    return std::min<std::size_t>(static_cast<std::size_t>(line), text_.LineCount() - 1);
  };
  switch (message) {
    case WM_SETTEXT:
      text_.SetText(lparam != 0 ? reinterpret_cast<const wchar_t*>(lparam) : L"");
      // Back to the first row before the range is worked out, so the new text does not open where
      // the old one was scrolled to.
      top_ = {};
      TextChanged(false);
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(text_.CrLfSize());
    case WM_GETTEXT: {
      if (wparam == 0 || lparam == 0)
        return 0;
      const std::wstring text = text_.CrLfText();
      // wparam counts the terminating null. With room for 5, "ab", CR LF, "cd" gives "ab", CR LF
      // and the null, and the result is 4.
      const std::size_t count = std::min<std::size_t>(text.size(), wparam - 1);
      auto* out = reinterpret_cast<wchar_t*>(lparam);
      std::copy_n(text.begin(), count, out);
      out[count] = L'\0';
      return static_cast<LRESULT>(count);
    }
    case EM_GETSEL: {
      const auto from = static_cast<DWORD>(text_.ToCrLf(text_.SelectionStart()));
      const auto to = static_cast<DWORD>(text_.ToCrLf(text_.SelectionEnd()));
      if (wparam != 0)
        *reinterpret_cast<DWORD*>(wparam) = from;
      if (lparam != 0)
        *reinterpret_cast<DWORD*>(lparam) = to;
      // The pointers above get the whole numbers; the result has 16 bits for each, so 70000 is
      // given as 65535.
      return MAKELRESULT(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case EM_SETSEL: {
      // As the edit control takes them: -1 as the start drops the selection, -1 as the end
      // (or anything beyond the text) is the end.
      const auto start = static_cast<long long>(static_cast<int>(wparam));
      const auto end = static_cast<long long>(static_cast<int>(lparam));
      const auto position = [this](long long crlf) {
        return crlf < 0 ? text_.Size() : text_.FromCrLf(static_cast<std::size_t>(crlf));
      };
      if (start < 0)
        text_.MoveCaret(text_.Caret(), false);
      else
        text_.Select(position(start), position(end));
      column_x_ = -1;
      // Places the caret without scrolling to it; the caller asks for that with EM_SCROLLCARET.
      PlaceCaret();
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    }
    case EM_REPLACESEL:
      if (lparam != 0) {
        text_.ReplaceSelection(reinterpret_cast<const wchar_t*>(lparam));
        // wparam tells whether the change may be undone.
        if (wparam == FALSE)
          text_.ForgetUndo();
        TextChanged(false);
      }
      return 0;
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(text_.LineCount());
    case EM_GETFIRSTVISIBLELINE:
      return static_cast<LRESULT>(top_.line);
    case EM_LINEINDEX: {
      const std::size_t line = static_cast<int>(wparam) < 0 ? text_.LineOf(text_.Caret())
                                                            : static_cast<std::size_t>(wparam);
      if (line >= text_.LineCount())
        return -1;
      return static_cast<LRESULT>(text_.ToCrLf(text_.LineStart(line)));
    }
    case EM_LINELENGTH: {
      // wparam is a position in the text here, not the number of a line.
      if (static_cast<int>(wparam) < 0)
        return 0;
      const std::size_t line = text_.LineOf(text_.FromCrLf(static_cast<std::size_t>(wparam)));
      return static_cast<LRESULT>(text_.LineText(line).size());
    }
    case EM_LINEFROMCHAR: {
      const Pos position = static_cast<int>(wparam) < 0
                               ? text_.Caret()
                               : text_.FromCrLf(static_cast<std::size_t>(wparam));
      return static_cast<LRESULT>(text_.LineOf(position));
    }
    case EM_GETLINE: {
      auto* out = reinterpret_cast<wchar_t*>(lparam);
      if (out == nullptr || wparam >= text_.LineCount())
        return 0;
      const std::wstring_view line = text_.LineText(clamp_line(wparam));
      // The caller leaves the size of the buffer in its first WORD, which has to be read before
      // the copy overwrites it. No null is written after the text.
      const std::size_t room = *reinterpret_cast<const WORD*>(out);
      const std::size_t count = std::min(room, line.size());
      std::copy_n(line.begin(), count, out);
      return static_cast<LRESULT>(count);
    }
    case EM_POSFROMCHAR: {
      const Pos position = text_.FromCrLf(static_cast<std::size_t>(wparam));
      int x = 0;
      const TRowPos row = RowOfPosition(position, &x);
      const int from_top = RowsFromTop(row, INT_MAX / 2);
      // RowsFromTop gives -1 for any row above the view, so all of those get one place just above
      // the box. Two rows below the top, with rows of 13, y is 1 + 2 * 13 = 27.
      const int y = from_top < 0 ? -row_height_ : kTop + from_top * row_height_;
      return MAKELRESULT(static_cast<WORD>(kLeft + x), static_cast<WORD>(y));
    }
    case EM_CHARFROMPOS: {
      const Pos position = PositionAt({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return MAKELRESULT(static_cast<WORD>(std::min<std::size_t>(text_.ToCrLf(position), 0xFFFF)),
                         static_cast<WORD>(std::min<std::size_t>(text_.LineOf(position), 0xFFFF)));
    }
    case EM_GETRECT:
      if (lparam != 0) {
        RECT* area = reinterpret_cast<RECT*>(lparam);
        GetClientRect(window_, area);
        area->left += kLeft;
        area->top += kTop;
        area->right -= kRight;
        // Ends at the last whole row: a box 100 high with rows of 13 shows 7 of them, and the
        // bottom is 1 + 7 * 13 = 92.
        area->bottom = kTop + RowsInView() * row_height_;
      }
      return 0;
    case EM_SCROLLCARET:
      EnsureCaretVisible();
      return TRUE;
    case EM_GETLIMITTEXT:
      return INT_MAX;  // no limit but memory
    case EM_SETLIMITTEXT:
      // Accepted without effect.
      return 0;
    case EM_CANUNDO:
      return text_.CanUndo() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
      Undo();
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      text_.ForgetUndo();
      return 0;
    // The clipboard messages run the same methods as the keys and the menu, so a cut, paste or
    // clear that changes the text sends EN_CHANGE.
    case WM_COPY:
      Copy();
      return 0;
    case WM_CUT:
      Cut();
      return 0;
    case WM_PASTE:
      Paste();
      return 0;
    case WM_CLEAR:
      Clear();
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

}  // namespace ern::win32
