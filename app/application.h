// The application object: title, look, and the catch-all for errors of event handlers; and the
// start of the program before its window: the command line and the working folder.
#pragma once

#include <QApplication>
#include <optional>

#include "ui/work_folder.h"

namespace ern {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  // An error that escapes the handling of an event is shown in the error box; the message loop
  // then goes on.
  bool notify(QObject* receiver, QEvent* event) override;
};

// Before the application object, which needs a display: --help and --version are answered on
// standard output. Their exit status where that is all there is to do; nothing otherwise (other
// arguments may be Qt's own, such as -platform, which the application object takes out).
std::optional<int> AnswerBeforeDisplay(int argc, char** argv);

// After the application object has taken Qt's own options out of argv: the window's command
// line (ui::StartWindow) with standard output and error as the console, and the working folder
// entered. The exit status where the program ends before its window; nothing where it opens.
std::optional<int> PrepareWindow(int argc, char** argv, ui::TFolderDialog& dialog,
                                 ui::TFolderStore& store);

}  // namespace ern
