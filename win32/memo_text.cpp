#include "win32/memo_text.h"

#include <algorithm>

namespace ern::win32 {

TMemoText::Pos TMemoText::LineEnd(std::size_t line) const {
  return line + 1 < starts_.size() ? starts_[line + 1] - 1 : text_.size();
}

std::size_t TMemoText::LineOf(Pos position) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
  return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

std::wstring_view TMemoText::LineText(std::size_t line) const {
  const Pos start = starts_[line];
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
    lines.push_back(L'\n');
    if (i + 1 < text.size() && text[i + 1] == L'\n')
      ++i;
  }
  return lines;
}

void TMemoText::SetText(std::wstring_view text) {
  text_ = WithLineFeeds(text);
  starts_.assign(1, 0);
  for (Pos i = 0; i < text_.size(); ++i) {
    if (text_[i] == L'\n')
      starts_.push_back(i + 1);
  }
  caret_ = anchor_ = 0;
  ForgetUndo();
  ++revision_;
}

void TMemoText::Append(std::wstring_view text) {
  const Pos from = text_.size();
  text_.append(text);
  for (Pos i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n')
      starts_.push_back(from + i + 1);
  }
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
  if (undo_.empty())
    return;
  const Edit edit = undo_.back();
  undo_.pop_back();
  Replace(edit.from, edit.from + edit.inserted.size(), edit.removed, Record::Redo);
}

void TMemoText::Redo() {
  if (redo_.empty())
    return;
  const Edit edit = redo_.back();
  redo_.pop_back();
  Replace(edit.from, edit.from + edit.removed.size(), edit.inserted, Record::None);
  // Back on the undo list as it was, not merged with what stands there.
  undo_.push_back(edit);
}

void TMemoText::ForgetUndo() {
  undo_.clear();
  redo_.clear();
}

void TMemoText::Replace(Pos from, Pos to, std::wstring_view with, Record record) {
  if (from == to && with.empty())
    return;
  Edit edit{from, text_.substr(from, to - from), std::wstring(with)};
  if (record == Record::Undo) {
    redo_.clear();
    Edit* last = undo_.empty() ? nullptr : &undo_.back();
    if (last != nullptr && edit.removed.empty() && last->removed.empty() &&
        edit.inserted.size() == 1 && edit.inserted != L"\n" &&
        last->from + last->inserted.size() == from && !last->inserted.ends_with(L'\n')) {
      last->inserted += edit.inserted;
    } else {
      undo_.push_back(std::move(edit));
    }
  } else if (record == Record::Redo) {
    redo_.push_back({from, std::wstring(with), text_.substr(from, to - from)});
  }
  // The line starts inside the replaced span go, those of the new text come, the later ones move.
  const std::size_t first_line = LineOf(from);
  const std::size_t last_line = LineOf(to);
  text_.replace(from, to - from, with);
  const auto first = starts_.begin() + static_cast<std::ptrdiff_t>(first_line + 1);
  const auto last = starts_.begin() + static_cast<std::ptrdiff_t>(last_line + 1);
  auto kept = starts_.erase(first, last);
  std::vector<Pos> added;
  for (Pos i = 0; i < with.size(); ++i) {
    if (with[i] == L'\n')
      added.push_back(from + i + 1);
  }
  auto later =
      starts_.insert(kept, added.begin(), added.end()) + static_cast<std::ptrdiff_t>(added.size());
  for (; later != starts_.end(); ++later)
    *later = *later + with.size() - (to - from);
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
  std::size_t high = starts_.size();
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    if (starts_[middle] + middle <= crlf_position)
      low = middle;
    else
      high = middle;
  }
  return std::min(crlf_position - low, LineEnd(low));
}

}  // namespace ern::win32
