// The two boxes of the window: the completion box of a run and the error box.
#pragma once

#include <exception>

#include "ui/main_view.h"

namespace ern::ui {

// "Выполнено" with the caption "ЭРН" and the information icon.
TMessageBox CompletionBox();

// The error's text as ern-batch prints it too (FailureText: the message with the full-stop rule,
// then the path on a line of its own), the application title as caption, the stop icon.
TMessageBox ErrorBox(std::exception_ptr error);

}  // namespace ern::ui
