#include "app/application.h"

#include <QStyle>
#include <QStyleFactory>

#include "app/error_box.h"
#include "app/images.h"
#include "app/window_font.h"

namespace ern {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The title itself is the caption of the main window and of the error box. It is not set as
  // the display name, which the window system would append to every caption.
  setApplicationName(QStringLiteral("ern"));
  setDesktopFileName(QStringLiteral("ern"));
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    setStyle(classic);
    setPalette(classic->standardPalette());
  }
  setFont(WindowFont(QString::fromUtf8(kMsSansSerifFile), devicePixelRatio()));
  setWindowIcon(ProgramIcon());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowErrorBox(std::current_exception());
    return false;
  }
}

}  // namespace ern
