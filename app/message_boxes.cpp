#include "app/message_boxes.h"

#include <utility>

namespace ern {

namespace {

MessageBoxes::Recorder& CurrentRecorder() {
  static MessageBoxes::Recorder recorder;
  return recorder;
}

}  // namespace

void MessageBoxes::Show(QWidget* parent, const TBox& box) {
  if (const Recorder& recorder = CurrentRecorder()) {
    recorder(box);
    return;
  }
  QMessageBox message(box.Icon, box.Caption, box.Text, QMessageBox::Ok, parent);
  message.setWindowModality(Qt::ApplicationModal);
  message.exec();
}

void MessageBoxes::SetRecorder(Recorder recorder) {
  CurrentRecorder() = std::move(recorder);
}

}  // namespace ern
