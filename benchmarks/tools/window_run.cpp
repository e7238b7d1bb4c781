// The Qt window as a user runs it once, for the whole-run measurements beside ern-batch: it opens
// in the working directory (FormCreate), the processing button is pressed as soon as the window
// is shown, the completion box is answered at once, and the window closes. Qt's offscreen platform
// unless QT_QPA_PLATFORM names another.
//
//   window_run [--mode exchange|date|both] [--log FILE]
//
// --log FILE writes the run log as the window holds it (UTF-8, each line ended by a line feed),
// to compare with ern-batch's. Exit status 0 when the completion box came, 1 when an error box
// came instead.
#include <QByteArray>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "app/main_form.h"
#include "app/memo_edit.h"
#include "app/message_boxes.h"

int main(int argc, char** argv) {
  int mode = 2;
  const char* log_file = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--mode") == 0) {
      mode = std::strcmp(argv[i + 1], "exchange") == 0 ? 0
             : std::strcmp(argv[i + 1], "date") == 0   ? 1
                                                       : 2;
    } else if (std::strcmp(argv[i], "--log") == 0) {
      log_file = argv[i + 1];
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  ern::TApplication application(argc, argv);
  int completed = 0;
  int failed = 0;
  ern::TMessageBoxes::SetRecorder([&](const ern::TBox& box) {
    if (box.Icon == QMessageBox::Information) {
      ++completed;
    } else {
      ++failed;
      std::fprintf(stderr, "%s\n", box.Text.toStdString().c_str());
    }
  });
  ern::TMainForm MainForm;
  MainForm.ModeItem(mode)->setChecked(true);
  MainForm.show();
  QTimer::singleShot(0, &MainForm, [&] {
    MainForm.PlayBitBtn->click();
    MainForm.close();
  });
  application.exec();
  if (log_file != nullptr) {
    QFile out(QString::fromLocal8Bit(log_file));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(MainForm.Memo1->toPlainText().toUtf8() + '\n') < 0) {
      std::fprintf(stderr, "window_run: cannot write %s\n", log_file);
      return 2;
    }
  }
  return completed == 1 && failed == 0 ? 0 : 1;
}
