/*
 * Shows modal message boxes through Qt, or hands them to a single recorder kept for the whole
 * process and looked up at each call.
 */
#include "app/message_boxes.h"

#include <utility>

#include "app/system_text.h"

namespace ern {

namespace {

TMessageBoxes::Recorder& CurrentRecorder() {
  // An empty std::function tests as false, so Show opens real boxes until SetRecorder stores a
  // callable here.
  static TMessageBoxes::Recorder recorder;
  return recorder;
}

}  // namespace

TBox QtBox(const ui::TMessageBox& box) {
  return {box.Icon == ui::TBoxIcon::Stop ? QMessageBox::Critical : QMessageBox::Information,
          SystemText(box.Caption), SystemText(box.Text)};
}

void TMessageBoxes::Show(QWidget* parent, const TBox& box) {
  if (const Recorder& recorder = CurrentRecorder()) {
    recorder(box);
    return;
  }
  QMessageBox message(box.Icon, box.Caption, box.Text, QMessageBox::Ok, parent);
  message.setWindowModality(Qt::ApplicationModal);
  message.exec();
}

void TMessageBoxes::SetRecorder(Recorder recorder) {
  CurrentRecorder() = std::move(recorder);
}

}  // namespace ern
