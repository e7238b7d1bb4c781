// The application's catch-all: an error that escapes an event handler is shown in the error box,
// and the message loop goes on.
#pragma once

#include <QString>
#include <exception>
#include <utility>

namespace ern {

// The text of the error box (FailureText), for the screen.
QString ErrorBoxText(std::exception_ptr error);

// Shows the error box: the application title as caption, the stop icon, one OK button.
void ShowErrorBox(std::exception_ptr error);

// Runs an event handler; an error that escapes it goes to the error box and ends there.
template <typename Handler>
void CatchAll(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    ShowErrorBox(std::current_exception());
  }
}

}  // namespace ern
