// Every modal box of the program goes through here: the completion box and the error box.
// A test sets a recorder and so sees each box, and the state of the window while it stands,
// without a user having to close it.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

#include "ui/main_view.h"

class QWidget;

namespace ern {

struct TBox {
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QString Caption;
  QString Text;
};

// A box of the window's behaviour as Qt shows it.
TBox QtBox(const ui::TMessageBox& box);

class TMessageBoxes {
 public:
  using Recorder = std::function<void(const TBox& box)>;

  // Shows the box with one OK button, modal to the whole program, and returns once it is closed.
  // With a recorder set, the box goes to the recorder instead, as if OK were pressed at once.
  static void Show(QWidget* parent, const TBox& box);

  // An empty recorder shows boxes again.
  static void SetRecorder(Recorder recorder);
};

}  // namespace ern
