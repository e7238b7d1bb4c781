// The application's catch-all: an error that escapes an event handler is shown in the error box,
// and the message loop goes on.
#pragma once

#include <exception>
#include <utility>

namespace ern {

// Shows the error box (ui::ErrorBox): the error's text, the application title as caption, the
// stop icon, one OK button.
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
