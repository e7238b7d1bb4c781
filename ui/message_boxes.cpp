/*
 * Builds the window's two boxes as plain values; an error's text comes from FailureText, and
 * showing them is left to the view.
 */
#include "ui/message_boxes.h"

#include <utility>

#include "sorting/failure_text.h"
#include "ui/window_texts.h"

namespace ern::ui {

TMessageBox CompletionBox() {
  return {TBoxIcon::Information, kDoneCaption, std::string(kDoneText)};
}

TMessageBox ErrorBox(std::exception_ptr error) {
  return {TBoxIcon::Stop, kTitle, FailureText(std::move(error))};
}

}  // namespace ern::ui
