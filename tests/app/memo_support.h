// Memo1 alone on the screen, for the tests of the box itself.
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#include "app/memo_edit.h"

namespace ern::test {

// How far ShowMemo waits: until the box is drawn, or until it is the active window with the
// focus, so that keys reach it.
enum class TMemoShown { Exposed, Focused };

// Shows the box at its size in the window.
inline testing::AssertionResult ShowMemo(TMemoEdit& memo, TMemoShown shown) {
  memo.resize(281, 120);
  memo.show();
  if (shown == TMemoShown::Exposed) {
    if (!QTest::qWaitForWindowExposed(&memo))
      return testing::AssertionFailure() << "the box was not drawn";
    return testing::AssertionSuccess();
  }
  if (!QTest::qWaitForWindowActive(&memo))
    return testing::AssertionFailure() << "the box did not become the active window";
  memo.setFocus();
  return testing::AssertionSuccess();
}

}  // namespace ern::test
