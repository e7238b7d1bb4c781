// The undo and redo lists both memos keep of the user's changes.
#include "ui/memo_undo.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace ern::test {
namespace {

using Change = ui::TTextChange<std::size_t, std::string>;
using Undo = ui::TUndoList<Change>;

// A merge function may change the last step to take in the new change and then returns true. This
// one refuses, so each Add makes a step of its own.
const auto kNoMerge = [](Change&, const Change&) { return false; };

void ExpectChange(const std::optional<Change>& change, std::size_t from, const char* removed,
                  const char* inserted) {
  // Fatal because the lines below read through the optional, which is undefined when it is empty.
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(change->from, from);
  EXPECT_EQ(change->removed, removed);
  EXPECT_EQ(change->inserted, inserted);
}

TEST(MemoUndo, UndoesTheLastStepFirstAndRedoesItAgain) {
  Undo undo;
  EXPECT_FALSE(undo.CanUndo());
  // With nothing to undo or redo the answer is an empty optional.
  EXPECT_FALSE(undo.Undo().has_value());
  EXPECT_FALSE(undo.Redo().has_value());
  undo.Add({0, "", "a"}, kNoMerge);
  undo.Add({1, "x", "b"}, kNoMerge);
  // The change comes back as it was added, not turned round: undoing it means putting "x" back
  // where "b" stands.
  ExpectChange(undo.Undo(), 1, "x", "b");
  EXPECT_TRUE(undo.CanUndo());
  EXPECT_TRUE(undo.CanRedo());
  ExpectChange(undo.Undo(), 0, "", "a");
  EXPECT_FALSE(undo.CanUndo());
  ExpectChange(undo.Redo(), 0, "", "a");
  ExpectChange(undo.Redo(), 1, "x", "b");
  EXPECT_FALSE(undo.CanRedo());
  // Redone steps are undone again in their order.
  ExpectChange(undo.Undo(), 1, "x", "b");
}

TEST(MemoUndo, ANewChangeLeavesNothingToRedo) {
  Undo undo;
  undo.Add({0, "", "a"}, kNoMerge);
  // Called only to move the step over to the redo side.
  undo.Undo();
  ASSERT_TRUE(undo.CanRedo());
  undo.Add({0, "", "b"}, kNoMerge);
  EXPECT_FALSE(undo.CanRedo());
  ExpectChange(undo.Undo(), 0, "", "b");
  EXPECT_FALSE(undo.CanUndo());
}

TEST(MemoUndo, MergedChangesAreOneStep) {
  Undo undo;
  const auto typed_on = [](Change& last, const Change& change) {
    // Joins only what begins where the last insertion ends: 0 + 1 is 1, so "b" makes "ab". The
    // next would have to begin at 2, so the change at 5 stays apart.
    if (last.from + last.inserted.size() != change.from)
      return false;
    last.inserted += change.inserted;
    return true;
  };
  undo.Add({0, "", "a"}, typed_on);
  undo.Add({1, "", "b"}, typed_on);
  undo.Add({5, "", "c"}, typed_on);
  ExpectChange(undo.Undo(), 5, "", "c");
  ExpectChange(undo.Undo(), 0, "", "ab");
  // A redone step stands as it was; what comes after it is not merged into it unless merge says.
  ExpectChange(undo.Redo(), 0, "", "ab");
  // Position 2 is the end of "ab", so typed_on would have merged this; only kNoMerge keeps it a
  // step of its own.
  undo.Add({2, "", "d"}, kNoMerge);
  ExpectChange(undo.Undo(), 2, "", "d");
}

TEST(MemoUndo, ClearForgetsBoth) {
  Undo undo;
  undo.Add({0, "", "a"}, kNoMerge);
  undo.Add({1, "", "b"}, kNoMerge);
  // Leaves one step on each side, so that both checks after Clear have something to show.
  undo.Undo();
  undo.Clear();
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_FALSE(undo.CanRedo());
}

}  // namespace
}  // namespace ern::test
