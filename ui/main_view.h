// What the window's behaviour needs of a face: the controls' enabled state, the checked mode item,
// the busy cursor, the modal boxes, closing the window and the text box of the run log. The Qt
// window and the Win32 window each implement it over their widgets; tests replace it.
#pragma once

#include <string>
#include <string_view>

#include "ui/memo_log.h"

namespace ern::ui {

// Which of the controls that a run switches are enabled. The mode group is enabled or disabled
// together with its items; Memo1 stays enabled throughout.
struct TControls {
  bool PlayBitBtn = false;
  bool CloseBitBtn = false;
  bool ModeRadioGroup = false;
  friend bool operator==(const TControls&, const TControls&) = default;
};

enum class TBoxIcon { Information, Stop };

// A modal box with one OK button. Caption and text are Windows-1251; the text may hold line feeds.
struct TMessageBox {
  TBoxIcon Icon = TBoxIcon::Information;
  std::string_view Caption;
  std::string Text;
};

class TMainView {
 public:
  virtual ~TMainView() = default;

  // Enables and disables the controls; a visible window shows the change at once, since a run
  // that follows handles no window messages.
  virtual void SetControls(const TControls& enabled) = 0;

  // The index of the checked item of ModeRadioGroup: 0, 1 or 2.
  virtual int SelectedModeItem() const = 0;

  // The busy cursor over the program's windows while a run is under way.
  virtual void SetBusyCursor(bool busy) = 0;

  // Shows the box modal to the whole program (no window of it can be used or closed meanwhile)
  // and returns when the user has closed it. May come before the main window is first shown.
  virtual void ShowBox(const TMessageBox& box) = 0;

  // Closes the main window, which ends the message loop and the program.
  virtual void CloseWindow() = 0;

  // Drops the keys and clicks that reached the window while a run worked, before the box that
  // ends the run is shown: a run handles no input, so an Enter pressed while the log seemed to
  // stand still must not close the box as it opens. Drawing goes on meanwhile.
  virtual void DiscardInput() = 0;
};

}  // namespace ern::ui
