// The text of Memo1 on Windows, apart from its window: one UTF-16 string with the start of every
// line beside it, the caret and the selection, and the user's changes with their undoing. A line
// feed alone ends each line but the last; CR LF and a lone CR from outside become one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/memo_line_starts.h"
#include "ui/memo_undo.h"

namespace ern::win32 {

class TMemoText {
 public:
  // Positions count UTF-16 units, a line break as one.
  using Pos = std::size_t;

  const std::wstring& Text() const { return text_; }
  Pos Size() const { return text_.size(); }
  std::size_t LineCount() const { return starts_.Count(); }
  Pos LineStart(std::size_t line) const { return starts_.Start(line); }
  // The position of the line's line feed, or the end of the text for the last line.
  Pos LineEnd(std::size_t line) const;
  std::size_t LineOf(Pos position) const;
  std::wstring_view LineText(std::size_t line) const;
  // True when the text is empty or ends with a line feed (its last line is empty).
  bool EndsWithEmptyLine() const { return text_.empty() || text_.back() == L'\n'; }
  // Goes up with every change of the text, the user's and Append's alike.
  unsigned long long Revision() const { return revision_; }

  // The whole text anew: caret at the start, nothing to undo.
  void SetText(std::wstring_view text);
  // Adds text that holds line feeds only (no CR) at the very end and puts the caret there; the
  // user's changes stay undoable, since no position before the end moves.
  void Append(std::wstring_view text);

  // The caret and the other end of the selection.
  Pos Caret() const { return caret_; }
  Pos Anchor() const { return anchor_; }
  Pos SelectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
  Pos SelectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
  bool HasSelection() const { return anchor_ != caret_; }
  std::wstring SelectedText() const;
  // Puts the caret at the position (clamped to the text); select keeps the anchor.
  void MoveCaret(Pos position, bool select);
  void Select(Pos anchor, Pos caret);

  // A change by the user: the selection replaced by the text (its CR LF and lone CR become line
  // feeds), the caret after it. Letters typed one after the other are undone together.
  void ReplaceSelection(std::wstring_view with);
  bool CanUndo() const { return undo_.CanUndo(); }
  bool CanRedo() const { return undo_.CanRedo(); }
  void Undo();
  void Redo();
  void ForgetUndo() { undo_.Clear(); }

  // The text as Windows' edit controls give it, with CR LF line breaks; positions in it.
  std::size_t CrLfSize() const { return text_.size() + starts_.Count() - 1; }
  std::wstring CrLfText() const;
  std::size_t ToCrLf(Pos position) const { return position + LineOf(position); }
  // A position between a CR and its LF is the end of its line.
  Pos FromCrLf(std::size_t crlf_position) const;

  static std::wstring WithLineFeeds(std::wstring_view text);

 private:
  using Edit = ui::TTextChange<Pos, std::wstring>;
  // Whether a change goes on the undo list: undo and redo move their steps themselves.
  enum class Record { Undo, None };

  void Replace(Pos from, Pos to, std::wstring_view with, Record record);

  std::wstring text_;
  ui::TLineStarts<Pos> starts_;
  unsigned long long revision_ = 0;
  Pos caret_ = 0;
  Pos anchor_ = 0;
  ui::TUndoList<Edit> undo_;
};

}  // namespace ern::win32
