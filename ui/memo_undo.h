// The user's changes of Memo1's text as both faces undo and redo them. Each face keeps its own
// string type, and decides itself which keystrokes go into one step.
#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace ern::ui {

// The text from `from` as long as `removed` became `inserted`.
template <class Pos, class String>
struct TTextChange {
  Pos from = 0;
  String removed;
  String inserted;
};

template <class Change>
class TUndoList {
 public:
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  void Clear() {
    undo_.clear();
    redo_.clear();
  }

  // A new change by the user, after which nothing is left to redo. It becomes a step of its own
  // unless merge(last step, change) took it into the last step.
  template <class Merge>
  void Add(const Change& change, Merge merge) {
    redo_.clear();
    if (undo_.empty() || !merge(undo_.back(), change))
      undo_.push_back(change);
  }
  // The last step, which goes to the redo list: its `inserted` is to become `removed` again.
  // Nothing where no step is left.
  std::optional<Change> Undo() { return Move(undo_, redo_); }
  // The step last undone, back on the undo list as it was (not merged with what stands there).
  std::optional<Change> Redo() { return Move(redo_, undo_); }

 private:
  static std::optional<Change> Move(std::vector<Change>& from, std::vector<Change>& to) {
    if (from.empty())
      return std::nullopt;
    to.push_back(std::move(from.back()));
    from.pop_back();
    return to.back();
  }

  std::vector<Change> undo_;
  std::vector<Change> redo_;
};

}  // namespace ern::ui
