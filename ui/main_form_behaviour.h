// The main window TMainForm, split in two. This folder holds its behaviour, free of any GUI
// toolkit: the handlers FormCreate, PlayBitBtnClick and CloseBitBtnClick in their order, the
// states Ready, Running, Done, Failed and Closed with the controls each enables, the two boxes,
// the keys, the run log's append rule, and every text and place of the window as data. A face
// (the Qt window in app/, the native Win32 window) builds the widgets after window_layout.h and
// window_texts.h, implements TMainView and TMemoBox over them, and forwards clicks, keys and the
// closing of the window here. So both faces behave alike, and the behaviour is tested once, on
// every platform, without a window.
#pragma once

#include "sorting/main_state.h"
#include "ui/keys.h"
#include "ui/main_view.h"
#include "ui/memo_log.h"

namespace ern::ui {

enum class TWindowState {
  Ready,    // the window has opened: all controls enabled
  Running,  // a run is under way: only the processing button enabled; no input is handled
  Done,     // the run has returned: the completion box, then only the exit button enabled
  Failed,   // an error ended the run: as Running, and another press runs again
  Closed,   // the main window has closed; the program ends
};

// The controls that a state enables. While the completion box of a Done run stands, the
// processing button is still enabled and the exit button still disabled.
constexpr TControls ControlsOf(TWindowState state, bool completion_box_shown) {
  switch (state) {
    case TWindowState::Ready:
      return {.PlayBitBtn = true, .CloseBitBtn = true, .ModeRadioGroup = true};
    case TWindowState::Running:
    case TWindowState::Failed:
      return {.PlayBitBtn = true, .CloseBitBtn = false, .ModeRadioGroup = false};
    case TWindowState::Done:
      return {.PlayBitBtn = completion_box_shown,
              .CloseBitBtn = !completion_box_shown,
              .ModeRadioGroup = false};
    case TWindowState::Closed:
      break;
  }
  return {};
}

class TMainFormBehaviour {
 public:
  // The view and Memo1 belong to the face and outlive this object. Nothing is called on them
  // before FormCreate. The clock paces the drawing of the log (tests give their own).
  TMainFormBehaviour(TMainView& view, TMemoBox& memo, TMemoLog::Now now = &TMemoLog::Clock::now);
  TMainFormBehaviour(const TMainFormBehaviour&) = delete;
  TMainFormBehaviour& operator=(const TMainFormBehaviour&) = delete;

  // ExchangeCount, SortMode and Exchanges: written by the discovery and by PlayBitBtnClick, read
  // by the sort keys.
  TMainState State;

  // The run log, appended to Memo1.
  TMemoLog& RunLog() { return log_; }

  TWindowState WindowState() const { return state_; }
  bool CompletionBoxShown() const { return completion_box_shown_; }
  TControls Controls() const { return ControlsOf(state_, completion_box_shown_); }

  // Once, after the controls are built and before the window is first shown: the recovery of an
  // interrupted run, the exchange discovery (its findings in the log) and the two report folders.
  // An error is shown in the error box, and the window then opens Ready all the same.
  void FormCreate();

  // The processing button: disables the exit button and the mode group, takes the checked item
  // as SortMode, runs every pending report under the busy cursor, then shows the completion box
  // and, once it is closed, disables the processing button and enables the exit button (Done).
  // An error of the run is shown in the error box instead, and the controls stay as during the
  // run (Failed). A click while the button is disabled, or during a run or its box, does nothing.
  void PlayBitBtnClick();

  // The exit button: closes the main window (nothing while the button is disabled).
  void CloseBitBtnClick();

  // Enter or Esc on the focused control (ActionOfKey). Returns false where the control itself
  // takes the key (Enter in Memo1 breaks the line there); true where the key is used up.
  bool KeyPressed(TKey key, TControl focus);

  // The main window is about to close (the exit button, the close box, the system menu,
  // Alt+F4): true, and the state becomes Closed, unless a handler is under way (a run, or one
  // of its boxes), when the window must stay.
  bool CloseRequested();

 private:
  TMainView& view_;
  TMemoLog log_;
  TWindowState state_ = TWindowState::Ready;
  bool completion_box_shown_ = false;
  bool in_handler_ = false;
};

}  // namespace ern::ui
