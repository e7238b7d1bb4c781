/*
 * Keeps the text, its line starts, the caret and the revision in step through every change. The
 * user's edits, undo and redo all go through Replace, and only the user's edits are recorded
 * there. SetText and ReplaceSelection turn outside line breaks into line feeds first, while Append
 * takes its text as it is. The CR LF functions convert on request and store nothing.
 */
#include "win32/memo_text.h"

#include <algorithm>

namespace ern::win32 {

TMemoText::Pos TMemoText::LineEnd(std::size_t line) const {
  return starts_.End(line, text_.size());
}

std::size_t TMemoText::LineOf(Pos position) const {
  return starts_.LineOf(position);
}

std::wstring_view TMemoText::LineText(std::size_t line) const {
  const Pos start = starts_.Start(line);
  return std::wstring_view(text_).substr(start, LineEnd(line) - start);
}

std::wstring TMemoText::WithLineFeeds(std::wstring_view text) {
  std::wstring lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\r') {
      lines.push_back(text[i]);
      continue;
    }
    // Each CR gives one line feed and swallows an LF right after it: "a\r\nb\rc" becomes
    // "a\nb\nc".
    lines.push_back(L'\n');
    if (i + 1 < text.size() && text[i + 1] == L'\n')
      ++i;
  }
  return lines;
}

void TMemoText::SetText(std::wstring_view text) {
  text_ = WithLineFeeds(text);
  starts_.Reset(text_);
  caret_ = anchor_ = 0;
  // Recorded steps hold positions in the old text, which mean nothing in the new one.
  ForgetUndo();
  ++revision_;
}

void TMemoText::Append(std::wstring_view text) {
  const Pos from = text_.size();
  text_.append(text);
  starts_.Append(from, text);
  caret_ = anchor_ = text_.size();
  ++revision_;
}

std::wstring TMemoText::SelectedText() const {
  return text_.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

void TMemoText::MoveCaret(Pos position, bool select) {
  caret_ = std::min(position, text_.size());
  if (!select)
    anchor_ = caret_;
}

void TMemoText::Select(Pos anchor, Pos caret) {
  anchor_ = std::min(anchor, text_.size());
  caret_ = std::min(caret, text_.size());
}

void TMemoText::ReplaceSelection(std::wstring_view with) {
  Replace(SelectionStart(), SelectionEnd(), WithLineFeeds(with), Record::Undo);
}

void TMemoText::Undo() {
  // The inserted text still stands at from, so its length gives the range to put back. If "xy"
  // replaced "abc" at 5, undo replaces 5 to 7 with "abc" and leaves the caret at 8.
  if (const auto edit = undo_.Undo())
    Replace(edit->from, edit->from + edit->inserted.size(), edit->removed, Record::None);
}

void TMemoText::Redo() {
  if (const auto edit = undo_.Redo())
    Replace(edit->from, edit->from + edit->removed.size(), edit->inserted, Record::None);
}

void TMemoText::Replace(Pos from, Pos to, std::wstring_view with, Record record) {
  if (from == to && with.empty())
    return;
  if (record == Record::Undo) {
    // Letters typed on after the letters before go into their step.
    const auto typed_on = [from](Edit& last, const Edit& edit) {
      // Only a single unit that removes nothing and begins where the last insertion ended joins
      // it: after "ab" at 3, a "c" at 5 makes "abc". A line feed, or typing elsewhere, begins a
      // new step.
      if (!edit.removed.empty() || !last.removed.empty() || edit.inserted.size() != 1 ||
          edit.inserted == L"\n" || last.from + last.inserted.size() != from ||
          last.inserted.ends_with(L'\n'))
        return false;
      last.inserted += edit.inserted;
      return true;
    };
    // Recorded before the replacement below, while the removed text can still be read.
    undo_.Add({from, text_.substr(from, to - from), std::wstring(with)}, typed_on);
  }
  text_.replace(from, to - from, with);
  starts_.Replace(from, to, with);
  caret_ = anchor_ = from + with.size();
  ++revision_;
}

std::wstring TMemoText::CrLfText() const {
  std::wstring crlf;
  crlf.reserve(CrLfSize());
  for (const wchar_t c : text_) {
    if (c == L'\n')
      crlf.push_back(L'\r');
    crlf.push_back(c);
  }
  return crlf;
}

TMemoText::Pos TMemoText::FromCrLf(std::size_t crlf_position) const {
  // Line l starts at starts_[l] + l in the CR LF text: the last line that starts at or before.
  std::size_t low = 0;
  std::size_t high = starts_.Count();
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    if (starts_.Start(middle) + middle <= crlf_position)
      low = middle;
    else
      high = middle;
  }
  return std::min(crlf_position - low, LineEnd(low));
}

}  // namespace ern::win32
