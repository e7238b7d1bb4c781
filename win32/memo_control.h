// Memo1 on Windows: a multiline text box of the window's own. It keeps its text as one string
// with the start of every line beside it (TMemoText) and lays out and draws only the rows in
// view, so a log of a million lines costs little more than its text and taking a batch of lines
// costs the same at the millionth line as at the first. Windows' own edit controls lay out every
// line they take (under Wine some 30 microseconds a line, three times what the run spends on it).
//
// As an edit control: long lines wrap at the width of the box (after a blank, or inside a word
// wider than the box); a vertical scroll bar (its thumb counts lines, the arrows and the wheel
// rows); the caret and the selection by keys and mouse; Enter starts a new line; the clipboard,
// undo and redo (Ctrl+Z, Ctrl+Y), and the context menu. Tab is the dialog manager's. It answers
// WM_GETTEXT, WM_SETTEXT, WM_GETTEXTLENGTH and the EM_ messages of the text, the selection and
// the lines in Windows' terms (a line break is CR LF, two positions), except that EM_GETLINECOUNT,
// EM_LINEINDEX, EM_LINEFROMCHAR and EM_GETFIRSTVISIBLELINE count lines, not the rows they wrap
// into. It tells its parent of the user's changes with EN_CHANGE, and tells the accessibility
// layer (screen readers) to read it as an edit control.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <string_view>

#include "ui/memo_row_walk.h"
#include "win32/memo_rows.h"
#include "win32/memo_text.h"
#include "win32/owned.h"
#include "win32/window_class.h"

namespace ern::win32 {

class TMemoControl {
 public:
  static constexpr wchar_t kClassName[] = L"TMemo";

  // Registers the window class in the module (once); CreateWindowExW then makes a box of it,
  // given a TMemoControl as lpParam: the box's object (window_class.h), which it goes with at the
  // latest.
  static void Register(HINSTANCE module);

  TMemoControl();
  // Destroys its box where the box is still there.
  ~TMemoControl();
  TMemoControl(const TMemoControl&) = delete;
  TMemoControl& operator=(const TMemoControl&) = delete;

  const TMemoText& Text() const { return text_; }

  // Adds text that breaks its lines with line feeds alone at the very end and puts the caret
  // there. Draws nothing yet: ShowEnd does.
  void Append(std::wstring_view text);
  // Brings the end of the text into view and paints the box now, without waiting for the message
  // loop.
  void ShowEnd();

 private:
  // A row of the text: a line and one of the rows that it wraps into.
  using TRowPos = ui::TRowPos<std::size_t, std::size_t>;
  using Pos = TMemoText::Pos;

  // The room between the frame and the text, as the edit control leaves it.
  static constexpr int kLeft = 1;
  static constexpr int kRight = 1;
  static constexpr int kTop = 1;
  // What an edit control answers when the accessibility layer asks which standard control it is.
  static constexpr LRESULT kEditClassIndex = 65536 + 4;
  static constexpr UINT_PTR kDragTimer = 1;
  static constexpr UINT_PTR kScrollBarTimer = 2;
  static constexpr std::chrono::milliseconds kScrollBarPace{1000};

  friend LRESULT CALLBACK ObjectWindowProc<TMemoControl>(HWND, UINT, WPARAM, LPARAM);
  // The box's object (window_class.h): the box, and its messages.
  void Attach(HWND window) { window_ = window; }
  LRESULT Receive(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  // EM_ messages and the WM_ messages of the text and the clipboard; handled: whether it was one.
  LRESULT TextMessage(UINT message, WPARAM wparam, LPARAM lparam, bool* handled);

  // memo_control_view.cpp: rows, scrolling, the caret's place and drawing.
  // The whole rows that the box shows, and the width that its rows wrap at.
  int RowsInView() const;
  int TextWidth() const;
  TLineRows LayOut(std::size_t line) const;
  std::size_t RowsOf(std::size_t line) const { return LayOut(line).Rows(); }
  TRowPos RowOfPosition(Pos position, int* x = nullptr) const;
  Pos PositionInRow(TRowPos row, int x) const;
  Pos PositionAt(POINT point) const;
  TRowPos RowsUp(TRowPos from, std::size_t rows) const;
  TRowPos RowsDown(TRowPos from, std::size_t rows) const;
  // Where the text's last row is the last row in view.
  TRowPos EndTop() const;
  // The rows from the top of the view down to target, at most limit; -1 above the top.
  int RowsFromTop(TRowPos target, int limit) const;
  void SetTop(TRowPos top);
  void ScrollRows(int rows);
  // The end of the text anew (after a change or a new size), and the view kept within it.
  void UpdateScrollRange();
  // The scroll bar as the view stands.
  void UpdateScrollBar();
  void Scrolled(int request);
  void EnsureCaretVisible();
  void PlaceCaret();
  // Draws the part of the box given into dc (the screen's, or a bitmap's for WM_PRINTCLIENT).
  void Draw(HDC target, const RECT& area);
  void DrawRow(HDC dc, std::wstring_view line, const TLineRows& rows, std::size_t row, int y,
               Pos line_start) const;
  void FontChanged(HFONT font);

  // memo_control_input.cpp: keys, mouse, clipboard, the context menu.
  void KeyDown(WPARAM key);
  void Character(wchar_t c);
  void MouseDown(POINT point, bool shift);
  void MouseMove(POINT point);
  void DoubleClick(POINT point);
  void Wheel(int delta);
  void ContextMenu(POINT screen);
  Pos NextPosition(Pos position, bool words) const;
  Pos PreviousPosition(Pos position, bool words) const;
  Pos VerticalMove(int rows);
  Pos RowStart() const;
  Pos RowEnd() const;
  void SelectWordAt(Pos position);
  void MoveCaret(Pos position, bool select, bool keep_column = false);
  void Copy() const;
  void Cut();
  void Paste();
  void Clear();
  void SelectAll();
  void Undo();
  void Redo();
  // After any change of the text: the scroll range, the caret in view, the box drawn anew.
  void TextChanged(bool by_user);

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  TOwnedDc measure_;  // a memory DC with the font selected, for laying out
  HGDIOBJ measure_font_ = nullptr;
  int row_height_ = 13;
  int tab_width_ = 32;
  TMemoText text_;
  TRowPos top_;
  TRowPos end_top_;    // EndTop() as of the last UpdateScrollRange
  int column_x_ = -1;  // the x that moves up and down keep; -1: the caret's own
  bool dragging_ = false;
  int drag_rows_ = 0;  // rows that the drag timer scrolls: the pointer above or below the box
  int wheel_rest_ = 0;
  bool showing_end_ = false;  // within ShowEnd, which the run log calls many times a second
  std::chrono::steady_clock::time_point scroll_bar_drawn_{};
};

}  // namespace ern::win32
