/*
 * Turns keys, mouse and menu choices into caret moves, selections and edits of the text. Handle
 * calls in here with the message taken apart; moves end in MoveCaret, and edits replace the
 * selection and then call TextChanged(true), which tells the parent. Deleting without a selection
 * first selects what is to go and then takes the same path as Clear. column_x_ links one vertical
 * move to the next, and dragging_ and drag_rows_ link the mouse moves to the drag timer.
 */
#include <algorithm>
#include <climits>
#include <string>

#include "win32/memo_control.h"

// Memo1 and the user: the caret and the selection by keys and mouse, typing, the clipboard, undo
// and the context menu.

namespace ern::win32 {

namespace {

enum class TCharKind { Word, Blank, Other };

// A line break counts as Other, but the callers stop at the bounds of the line and do not run
// across it.
TCharKind KindOf(wchar_t c) {
  if (c == L'_' || IsCharAlphaNumericW(c))
    return TCharKind::Word;
  if (c == L' ' || c == L'\t')
    return TCharKind::Blank;
  return TCharKind::Other;
}

// UTF-16 writes a character beyond U+FFFF as a high half and then a low one; the caret must not
// stop between them.
bool IsHighSurrogate(wchar_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

bool KeyHeld(int key) {
  // The top bit of the state makes the value negative. GetKeyState tells how the key stood when
  // the message being handled was made, not how it stands now.
  return GetKeyState(key) < 0;
}

// The clipboard, open for the scope where it could be opened.
class TOpenClipboard {
 public:
  explicit TOpenClipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
  ~TOpenClipboard() {
    if (open_)
      CloseClipboard();
  }
  // A copy would close the clipboard a second time.
  TOpenClipboard(const TOpenClipboard&) = delete;
  TOpenClipboard& operator=(const TOpenClipboard&) = delete;

  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

// The items of the context menu, as the edit control has them.
enum : UINT {
  // Starts at 1 because TrackPopupMenu returns 0 when nothing was chosen.
  kMenuUndo = 1,
  kMenuCut,
  kMenuCopy,
  kMenuPaste,
  kMenuDelete,
  kMenuSelectAll,
};

}  // namespace

// By words, "foo, bar" is crossed in the stops 0, 3, 5 and 8: a run of signs is a stop of its own,
// and blanks go with what stands before them. Words do not reach beyond the line.
TMemoControl::Pos TMemoControl::NextPosition(Pos position, bool words) const {
  const std::wstring& text = text_.Text();
  if (position >= text.size())
    return text.size();
  const std::size_t line = text_.LineOf(position);
  const Pos end = text_.LineEnd(line);
  if (position >= end)
    return position + 1;  // on to the next line
  if (!words) {
    const bool pair =
        IsHighSurrogate(text[position]) && position + 1 < end && IsLowSurrogate(text[position + 1]);
    return position + (pair ? 2 : 1);
  }
  // The start of the next word: past this word (or these signs), then past the blanks.
  const TCharKind kind = KindOf(text[position]);
  Pos at = position;
  if (kind != TCharKind::Blank) {
    while (at < end && KindOf(text[at]) == kind)
      ++at;
  }
  while (at < end && KindOf(text[at]) == TCharKind::Blank)
    ++at;
  return at;
}

// The mirror of NextPosition: "foo, bar" is crossed backwards in the stops 8, 5, 3 and 0.
TMemoControl::Pos TMemoControl::PreviousPosition(Pos position, bool words) const {
  const std::wstring& text = text_.Text();
  if (position == 0)
    return 0;
  const Pos start = text_.LineStart(text_.LineOf(position));
  if (position <= start)
    return position - 1;  // back to the end of the line before
  if (!words) {
    // start + 2 keeps the look back within the line.
    const bool pair = position >= start + 2 && IsLowSurrogate(text[position - 1]) &&
                      IsHighSurrogate(text[position - 2]);
    return position - (pair ? 2 : 1);
  }
  // The start of this word or of the one before: back over the blanks, then over the word.
  Pos at = position;
  while (at > start && KindOf(text[at - 1]) == TCharKind::Blank)
    --at;
  if (at > start) {
    const TCharKind kind = KindOf(text[at - 1]);
    while (at > start && KindOf(text[at - 1]) == kind)
      --at;
  }
  return at;
}

// Only works out the place; the caller moves the caret and passes keep_column, or column_x_ would
// be lost. The first move of a series stores x, so going from x = 200 through a short line to a
// long one comes out near 200 again.
TMemoControl::Pos TMemoControl::VerticalMove(int rows) {
  int x = 0;
  const TRowPos from = RowOfPosition(text_.Caret(), &x);
  if (column_x_ < 0)
    column_x_ = x;
  const TRowPos to = rows > 0 ? RowsDown(from, static_cast<std::size_t>(rows))
                              : RowsUp(from, static_cast<std::size_t>(-rows));
  return PositionInRow(to, column_x_);
}

TMemoControl::Pos TMemoControl::RowStart() const {
  const TRowPos row = RowOfPosition(text_.Caret());
  // Starts holds offsets within the line, so the start of the line is added.
  return text_.LineStart(row.line) + LayOut(row.line).Starts[row.row];
}

TMemoControl::Pos TMemoControl::RowEnd() const {
  // An x beyond any character takes PositionInRow to the last place of the row. In a row that
  // wraps, that is before its last character, since the place after it belongs to the next row.
  return PositionInRow(RowOfPosition(text_.Caret()), INT_MAX / 2);
}

// Only letters, digits and underscores are gathered. A double click on the sign in "a = b" finds
// no word on either side and selects that one character; at the end of a line after a blank the
// selection stays empty.
void TMemoControl::SelectWordAt(Pos position) {
  const std::wstring& text = text_.Text();
  const std::size_t line = text_.LineOf(position);
  const Pos start = text_.LineStart(line);
  const Pos end = text_.LineEnd(line);
  Pos from = position;
  Pos to = position;
  while (from > start && KindOf(text[from - 1]) == TCharKind::Word)
    --from;
  while (to < end && KindOf(text[to]) == TCharKind::Word)
    ++to;
  if (from == to && to < end)
    ++to;  // no word here: the character itself
  text_.Select(from, to);
  column_x_ = -1;
  EnsureCaretVisible();
  InvalidateRect(window_, nullptr, FALSE);
}

void TMemoControl::MoveCaret(Pos position, bool select, bool keep_column) {
  text_.MoveCaret(position, select);
  if (!keep_column)
    column_x_ = -1;
  EnsureCaretVisible();
  // The whole box, since a selection may appear, change or vanish in rows far from the caret.
  InvalidateRect(window_, nullptr, FALSE);
}

void TMemoControl::KeyDown(WPARAM key) {
  const bool shift = KeyHeld(VK_SHIFT);
  const bool control = KeyHeld(VK_CONTROL);
  const Pos caret = text_.Caret();
  switch (key) {
    case VK_LEFT:
      MoveCaret(PreviousPosition(caret, control), shift);
      break;
    case VK_RIGHT:
      MoveCaret(NextPosition(caret, control), shift);
      break;
    case VK_UP:
    case VK_DOWN:
      MoveCaret(VerticalMove(key == VK_DOWN ? 1 : -1), shift, true);
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      // The view goes a page on, and the caret with it.
      const int rows = key == VK_NEXT ? RowsInView() : -RowsInView();
      const Pos to = VerticalMove(rows);
      // Scrolled before the caret moves. With 10 rows in view from row 0 and the caret in row 3,
      // the top goes to 10 and the caret to 13, the same height in the box. The other way round,
      // the caret would pull the top to 4 and the page would then take it to 14, past the caret.
      ScrollRows(rows);
      MoveCaret(to, shift, true);
      break;
    }
    case VK_HOME:
      MoveCaret(control ? 0 : RowStart(), shift);
      break;
    case VK_END:
      MoveCaret(control ? text_.Size() : RowEnd(), shift);
      break;
    case VK_DELETE:
      if (shift) {
        Cut();
      } else {
        // At the end of a line this selects the line break, so the next line is joined on; at the
        // end of the text it selects nothing and Clear does nothing.
        if (!text_.HasSelection())
          text_.Select(caret, control ? NextPosition(caret, true) : NextPosition(caret, false));
        Clear();
      }
      break;
    case VK_INSERT:
      if (control)
        Copy();
      else if (shift)
        Paste();
      break;
    default:
      break;
  }
}

// Ctrl with a letter arrives as the letter's number in the alphabet: V is the 22nd, 0x16.
void TMemoControl::Character(wchar_t c) {
  switch (c) {
    case 0x01:  // Ctrl+A
      SelectAll();
      return;
    case 0x03:  // Ctrl+C
      Copy();
      return;
    case 0x16:  // Ctrl+V
      Paste();
      return;
    case 0x18:  // Ctrl+X
      Cut();
      return;
    case 0x19:  // Ctrl+Y
      Redo();
      return;
    case 0x1A:  // Ctrl+Z
      Undo();
      return;
    case L'\b':
    case 0x7F:  // Backspace, and Ctrl+Backspace a word
      if (!text_.HasSelection()) {
        const Pos caret = text_.Caret();
        // At the start of the text this selects nothing, and Clear then leaves the text alone.
        text_.Select(PreviousPosition(caret, c == 0x7F), caret);
      }
      Clear();
      return;
    case L'\r':
    case L'\n':  // Enter, and Ctrl+Enter
      // Enter comes as a carriage return, but the text holds a line feed for a break.
      text_.ReplaceSelection(L"\n");
      TextChanged(true);
      return;
    default:
      break;
  }
  if (c < L' ')
    return;  // Esc, Tab and the other control keys type nothing
  // One UTF-16 unit at a time: a character beyond U+FFFF comes as two messages.
  text_.ReplaceSelection(std::wstring_view(&c, 1));
  TextChanged(true);
}

void TMemoControl::MouseDown(POINT point, bool shift) {
  // A click does not give a child window the focus by itself, and PlaceCaret does nothing without
  // it.
  if (GetFocus() != window_)
    SetFocus(window_);
  MoveCaret(PositionAt(point), shift);
  dragging_ = true;
  drag_rows_ = 0;
  // Keeps the moves and the release of the button coming when the pointer has left the box.
  SetCapture(window_);
}

void TMemoControl::MouseMove(POINT point) {
  if (!dragging_)
    return;
  // Beyond the top or the bottom, the box scrolls on while the button is held.
  const int bottom = kTop + RowsInView() * row_height_;
  drag_rows_ = point.y < kTop ? -1 : point.y >= bottom ? 1 : 0;
  if (drag_rows_ != 0)
    SetTimer(window_, kDragTimer, 50, nullptr);
  else
    KillTimer(window_, kDragTimer);
  // Held within the rows in view, so that the timer alone sets the pace of scrolling. Otherwise
  // every small move below the box would bring further rows into view. bottom - 1 is the last
  // pixel of the last whole row.
  const POINT inside{point.x, std::clamp<LONG>(point.y, kTop, bottom - 1)};
  MoveCaret(PositionAt(inside), true);
}

// The first click has already set the focus and the caret; this press starts no drag.
void TMemoControl::DoubleClick(POINT point) {
  SelectWordAt(PositionAt(point));
}

void TMemoControl::Wheel(int delta) {
  // Stays at 3 if the system setting cannot be read.
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  wheel_rest_ += delta;
  // Fine wheels send parts of a notch, which add up in wheel_rest_: three times 40 makes one notch
  // of 120. A delta of -150 gives -1 notch, leaves -30 for the next message and scrolls down.
  const int notches = wheel_rest_ / WHEEL_DELTA;
  wheel_rest_ -= notches * WHEEL_DELTA;
  if (notches == 0 || lines == 0)
    return;
  const int rows = lines == WHEEL_PAGESCROLL ? RowsInView() : static_cast<int>(lines);
  ScrollRows(-notches * rows);
}

void TMemoControl::Copy() const {
  if (!text_.HasSelection())
    return;
  const TOpenClipboard clipboard(window_);
  if (!clipboard)
    return;
  TMemoText selected;
  // Passing the selection through a text of its own turns its line feeds into the CR LF that other
  // programs expect.
  selected.SetText(text_.SelectedText());
  const std::wstring text = selected.CrLfText();
  // Comes after the text is ready, so running out of memory above leaves the clipboard's old
  // content. It also makes this window the owner, which SetClipboardData needs.
  EmptyClipboard();
  // The clipboard takes movable memory only. The extra character is the null: "ab", CR LF, "cd"
  // takes 7 * 2 = 14 bytes.
  TGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t)));
  if (!memory)
    return;
  auto* out = static_cast<wchar_t*>(GlobalLock(memory.get()));
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = L'\0';
  GlobalUnlock(memory.get());
  // The clipboard owns what it takes.
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr)
    memory.release();
}

void TMemoControl::Cut() {
  if (!text_.HasSelection())
    return;
  Copy();
  Clear();
}

void TMemoControl::Paste() {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT))
    return;
  std::wstring text;
  {
    const TOpenClipboard clipboard(window_);
    if (!clipboard)
      return;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(memory))) {
        // Copied up to the first null, because the memory belongs to the clipboard and may not be
        // used once it is closed. It is closed before the text changes, so it is free again when
        // the parent hears of the change.
        text = chars;
        GlobalUnlock(memory);
      }
    }
  }
  if (text.empty())
    return;
  text_.ReplaceSelection(text);
  TextChanged(true);
}

void TMemoControl::Clear() {
  // Keeps EN_CHANGE from being sent where nothing changes; Delete and Backspace at the ends of the
  // text rely on it.
  if (!text_.HasSelection())
    return;
  text_.ReplaceSelection({});
  TextChanged(true);
}

void TMemoControl::SelectAll() {
  text_.Select(0, text_.Size());
  column_x_ = -1;
  EnsureCaretVisible();
  InvalidateRect(window_, nullptr, FALSE);
}

void TMemoControl::Undo() {
  // The menu grays this out, but Ctrl+Z and EM_UNDO come here whether or not there is anything to
  // undo.
  if (!text_.CanUndo())
    return;
  text_.Undo();
  TextChanged(true);
}

void TMemoControl::Redo() {
  if (!text_.CanRedo())
    return;
  text_.Redo();
  TextChanged(true);
}

void TMemoControl::ContextMenu(POINT screen) {
  // Taken first because the caret, whose place is asked for below, exists only while the box has
  // the focus.
  if (GetFocus() != window_)
    SetFocus(window_);
  if (screen.x == -1 && screen.y == -1) {
    // From the keyboard: at the caret.
    GetCaretPos(&screen);
    // Below the caret's row, so that the menu does not cover it.
    screen.y += row_height_;
    ClientToScreen(window_, &screen);
  }
  UINT chosen = 0;
  {
    const TOwnedMenu menu(CreatePopupMenu());
    const bool selection = text_.HasSelection();
    const auto add = [&menu](UINT id, const wchar_t* text, bool enabled) {
      AppendMenuW(menu.get(), MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, text);
    };
    add(kMenuUndo, L"&Отменить", text_.CanUndo());
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    add(kMenuCut, L"&Вырезать", selection);
    add(kMenuCopy, L"&Копировать", selection);
    add(kMenuPaste, L"Вст&авить", IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE);
    add(kMenuDelete, L"&Удалить", selection);
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    add(kMenuSelectAll, L"Выделить &все", text_.Size() > 0);
    // TPM_RETURNCMD hands the choice back as the result, and TPM_NONOTIFY keeps the menu from
    // sending messages about it to the window.
    chosen =
        static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                         screen.x, screen.y, 0, window_, nullptr));
  }
  // Messages are still handled while the menu is open, so the text may have changed since the
  // items were enabled; the commands check for themselves again.
  switch (chosen) {
    case kMenuUndo:
      Undo();
      break;
    case kMenuCut:
      Cut();
      break;
    case kMenuCopy:
      Copy();
      break;
    case kMenuPaste:
      Paste();
      break;
    case kMenuDelete:
      Clear();
      break;
    case kMenuSelectAll:
      SelectAll();
      break;
    default:
      break;
  }
}

}  // namespace ern::win32
