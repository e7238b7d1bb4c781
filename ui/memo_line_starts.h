// Where each line of Memo1's text begins, as both faces keep it beside the text: 0, and the
// position after every line feed. Pos is the face's position type; a text is any string or view
// of UTF-16 units (QStringView, std::wstring_view) indexed by it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ern::ui {

template <class Pos>
class TLineStarts {
 public:
  // Lines first_line to last_line, as they were, became `lines` lines.
  struct TReplaced {
    Pos first_line = 0;
    Pos last_line = 0;
    Pos lines = 1;
  };

  // One more than the line feeds.
  Pos Count() const { return static_cast<Pos>(starts_.size()); }
  Pos Start(Pos line) const { return starts_[static_cast<std::size_t>(line)]; }
  // The position of the line's line feed, or the end of the text for the last line.
  Pos End(Pos line, Pos text_size) const {
    return line + 1 < Count() ? Start(line + 1) - 1 : text_size;
  }
  Pos LineOf(Pos position) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return static_cast<Pos>(after - starts_.begin()) - 1;
  }

  // The lines of a whole new text.
  template <class Text>
  void Reset(const Text& text) {
    starts_.assign(1, 0);
    Append(0, text);
  }
  // The lines of text added at `from`, the end.
  template <class Text>
  void Append(Pos from, const Text& text) {
    AddLineFeeds(from, text, starts_);
  }
  // The text from `from` to `to` replaced by `with`: the starts inside the span go, those of the
  // new text come, the later ones move.
  template <class Text>
  TReplaced Replace(Pos from, Pos to, const Text& with) {
    const TReplaced replaced{LineOf(from), LineOf(to)};
    const auto first = starts_.begin() + static_cast<std::ptrdiff_t>(replaced.first_line + 1);
    const auto last = starts_.begin() + static_cast<std::ptrdiff_t>(replaced.last_line + 1);
    const auto kept = starts_.erase(first, last);
    std::vector<Pos> added;
    AddLineFeeds(from, with, added);
    auto later = starts_.insert(kept, added.begin(), added.end()) +
                 static_cast<std::ptrdiff_t>(added.size());
    const Pos inserted = static_cast<Pos>(with.size());
    for (; later != starts_.end(); ++later)
      *later = *later + inserted - (to - from);
    return {replaced.first_line, replaced.last_line, static_cast<Pos>(added.size()) + 1};
  }

 private:
  template <class Text>
  static void AddLineFeeds(Pos from, const Text& text, std::vector<Pos>& starts) {
    for (Pos i = 0; i < static_cast<Pos>(text.size()); ++i) {
      if (text[i] == u'\n')
        starts.push_back(from + i + 1);
    }
  }

  std::vector<Pos> starts_{0};
};

}  // namespace ern::ui
