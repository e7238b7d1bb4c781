// The application object: title, look, and the catch-all for errors of event handlers.
#pragma once

#include <QApplication>

namespace ern {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  // An error that escapes the handling of an event is shown in the error box; the message loop
  // then goes on.
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ern
