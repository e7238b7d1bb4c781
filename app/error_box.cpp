#include "app/error_box.h"

#include <QApplication>

#include "app/captions.h"
#include "app/message_boxes.h"
#include "app/system_text.h"
#include "files/io_error.h"
#include "sorting/run_lock.h"

namespace ern {

QString ErrorBoxText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const IoError& e) {
    return SystemText(ErrorText(e.Message(), e.Path()));
  } catch (const RunBusyError& e) {
    return SystemText(ErrorText(e.Message(), e.Path()));
  } catch (const std::exception& e) {
    // The system's own messages are Windows-1251, like every other text of it.
    return SystemText(ErrorText(e.what(), {}));
  } catch (...) {
    return QStringLiteral("Unknown error.");
  }
}

void ShowErrorBox(std::exception_ptr error) {
  MessageBoxes::Show(QApplication::activeWindow(),
                     {QMessageBox::Critical, AppTitle(), ErrorBoxText(error)});
}

}  // namespace ern
