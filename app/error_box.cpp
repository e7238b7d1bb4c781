/*
 * Shows a caught exception in a message box over the active window, if any.
 */
#include "app/error_box.h"

#include <QApplication>
#include <utility>

#include "app/message_boxes.h"
#include "ui/message_boxes.h"

namespace ern {

void ShowErrorBox(std::exception_ptr error) {
  TMessageBoxes::Show(QApplication::activeWindow(), QtBox(ui::ErrorBox(std::move(error))));
}

}  // namespace ern
