/*
 * Keeps a sorted list of the lines known to take more than one row and converts between row
 * numbers and a line with a row in it. Edits and layout results change the list, drop the running
 * sums and set a flag; the next conversion builds the sums again, and TakeChanged hands the flag
 * over and clears it. A count of one row is never stored, so a line without an entry has one row.
 */
#include "app/memo_edit_rows.h"

#include <algorithm>

namespace ern {

namespace {

// The first of the wrapped lines at or after `line`.
template <typename Entries>
auto FirstFrom(Entries& entries, qsizetype line) {
  return std::lower_bound(entries.begin(), entries.end(), line,
                          [](const auto& entry, qsizetype at) { return entry.line < at; });
}

}  // namespace

void TMemoEditRows::Learn(qsizetype line, int rows) {
  const int extra = std::max(rows, 1) - 1;
  const auto it = FirstFrom(wrapped_, line);
  if (it != wrapped_.end() && it->line == line) {
    // An unchanged count sets no flag, so painting the same lines again asks for no new scroll bar
    // update.
    if (it->extra_rows == extra)
      return;
    if (extra == 0)
      wrapped_.erase(it);
    else
      it->extra_rows = extra;
  } else {
    if (extra == 0)
      return;
    wrapped_.insert(it, {line, extra});
  }
  sums_.clear();
  changed_ = true;
}

void TMemoEditRows::Forget() {
  if (wrapped_.empty())
    return;
  wrapped_.clear();
  sums_.clear();
  changed_ = true;
}

void TMemoEditRows::ForgetLine(qsizetype line) {
  const auto it = FirstFrom(wrapped_, line);
  if (it == wrapped_.end() || it->line != line)
    return;
  wrapped_.erase(it);
  sums_.clear();
  changed_ = true;
}

void TMemoEditRows::LinesReplaced(qsizetype first, qsizetype last, qsizetype count) {
  const auto from = FirstFrom(wrapped_, first);
  const auto to = FirstFrom(wrapped_, last + 1);
  const qsizetype shift = count - (last - first + 1);
  if (from == to && (shift == 0 || to == wrapped_.end()))
    return;
  for (auto it = wrapped_.erase(from, to); it != wrapped_.end(); ++it)
    it->line += shift;
  sums_.clear();
  changed_ = true;
}

qsizetype TMemoEditRows::ExtraRowsBefore(size_t entry) const {
  if (sums_.empty()) {
    sums_.reserve(wrapped_.size() + 1);
    qsizetype sum = 0;
    sums_.push_back(sum);
    for (const Wrapped& wrapped : wrapped_)
      sums_.push_back(sum += wrapped.extra_rows);
  }
  return sums_[entry];
}

qsizetype TMemoEditRows::Index(TRow row) const {
  const auto entry = static_cast<size_t>(FirstFrom(wrapped_, row.Line) - wrapped_.begin());
  return row.Line + ExtraRowsBefore(entry) + row.Row;
}

TMemoEditRows::TRow TMemoEditRows::At(qsizetype index) const {
  // The wrapped lines whose first row comes at or before the index.
  size_t low = 0;
  size_t high = wrapped_.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (wrapped_[middle].line + ExtraRowsBefore(middle) <= index)
      low = middle + 1;
    else
      high = middle;
  }
  if (low > 0) {
    const Wrapped& wrapped = wrapped_[low - 1];
    const qsizetype into = index - (wrapped.line + ExtraRowsBefore(low - 1));
    if (into <= wrapped.extra_rows)
      return {wrapped.line, static_cast<int>(into)};
  }
  // A line of one row between two wrapped ones.
  return {index - ExtraRowsBefore(low), 0};
}

bool TMemoEditRows::TakeChanged() {
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

}  // namespace ern
