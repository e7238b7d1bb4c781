#include "ui/main_form_behaviour.h"

#include <exception>

#include "sorting/report_run.h"
#include "sorting/start_up.h"
#include "ui/message_boxes.h"

namespace ern::ui {

namespace {

// Marks a handler as under way while it lives: clicks and closes that reach the window through a
// box's own message loop then change nothing.
class HandlerScope {
 public:
  explicit HandlerScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~HandlerScope() { flag_ = false; }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TMainFormBehaviour::TMainFormBehaviour(TMainView& view, TMemoBox& memo, TMemoLog::Now now)
    : view_(view), log_(memo, now) {}

void TMainFormBehaviour::FormCreate() {
  if (in_handler_)
    return;
  HandlerScope handler(in_handler_);
  std::exception_ptr error;
  try {
    StartUp(State, log_);
  } catch (...) {
    error = std::current_exception();
  }
  log_.ShowAppended();
  state_ = TWindowState::Ready;
  view_.SetControls(Controls());
  if (error)
    view_.ShowBox(ErrorBox(error));
}

void TMainFormBehaviour::PlayBitBtnClick() {
  if (in_handler_ || !Controls().PlayBitBtn)
    return;
  HandlerScope handler(in_handler_);
  // Steps 1 and 2: the exit button and the mode group (with its items) go off.
  state_ = TWindowState::Running;
  view_.SetControls(Controls());
  // Step 3.
  State.SortMode = view_.SelectedModeItem();
  // Step 4: the run. Whatever ends it, the whole log is drawn and the cursor given back before a
  // box is shown.
  std::exception_ptr error;
  view_.SetBusyCursor(true);
  try {
    ProcessReports(State, log_);
  } catch (...) {
    error = std::current_exception();
  }
  log_.ShowAppended();
  view_.SetBusyCursor(false);
  view_.DiscardInput();
  if (error) {
    // Steps 5 to 7 are not performed: the processing button stays for another run.
    state_ = TWindowState::Failed;
    view_.ShowBox(ErrorBox(error));
    return;
  }
  // Step 5, with the controls as during the run; then steps 6 and 7.
  state_ = TWindowState::Done;
  completion_box_shown_ = true;
  view_.ShowBox(CompletionBox());
  completion_box_shown_ = false;
  view_.SetControls(Controls());
}

void TMainFormBehaviour::CloseBitBtnClick() {
  if (in_handler_ || !Controls().CloseBitBtn)
    return;
  view_.CloseWindow();
}

bool TMainFormBehaviour::KeyPressed(TKey key, TControl focus) {
  switch (ActionOfKey(key, focus)) {
    case TKeyAction::ClickPlayBitBtn:
      PlayBitBtnClick();
      return true;
    case TKeyAction::ClickCloseBitBtn:
      CloseBitBtnClick();
      return true;
    case TKeyAction::NewLineInMemo:
      return false;
    case TKeyAction::Nothing:
      break;
  }
  return true;
}

bool TMainFormBehaviour::CloseRequested() {
  if (in_handler_)
    return false;
  state_ = TWindowState::Closed;
  return true;
}

}  // namespace ern::ui
