#include "app/error_box.h"

#include <QApplication>
#include <utility>

#include "app/captions.h"
#include "app/message_boxes.h"
#include "app/system_text.h"
#include "sorting/failure_text.h"

namespace ern {

QString ErrorBoxText(std::exception_ptr error) {
  return SystemText(FailureText(std::move(error)));
}

void ShowErrorBox(std::exception_ptr error) {
  MessageBoxes::Show(QApplication::activeWindow(),
                     {QMessageBox::Critical, AppTitle(), ErrorBoxText(error)});
}

}  // namespace ern
