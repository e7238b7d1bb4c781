// What Enter and Esc do, by the control that has the focus. Tab and Shift+Tab follow kTabOrder,
// and every other key goes to the focused control as the toolkit handles it.
#pragma once

#include "ui/window_layout.h"

namespace ern::ui {

enum class TKey { Enter, Escape };

enum class TKeyAction {
  ClickPlayBitBtn,   // as a click on the processing button (nothing while it is disabled)
  ClickCloseBitBtn,  // as a click on the exit button (nothing while it is disabled)
  NewLineInMemo,     // the text box takes the key: a line break at the caret
  Nothing,           // the key is used up and does nothing: Esc closes no window
};

// Enter presses the focused button, and the default button PlayBitBtn when the focus is on the
// mode group; in the log it starts a new line. Esc does nothing anywhere.
constexpr TKeyAction ActionOfKey(TKey key, TControl focus) {
  if (key == TKey::Escape)
    return TKeyAction::Nothing;
  switch (focus) {
    case TControl::ModeRadioGroup:
    case TControl::PlayBitBtn:
      return TKeyAction::ClickPlayBitBtn;
    case TControl::CloseBitBtn:
      return TKeyAction::ClickCloseBitBtn;
    case TControl::Memo1:
      return TKeyAction::NewLineInMemo;
    case TControl::Bevel1:
      break;
  }
  return TKeyAction::Nothing;
}

}  // namespace ern::ui
