// Helpers of the window's tests: boxes seen through the box seam, the enabled state of the
// controls, a fresh working folder per test.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/message_boxes.h"
#include "tests/support/work_folder.h"

namespace ern::test {

class TMainFormProbe;

// Every box shown while it lives is recorded instead of shown; on_box runs inside the box, while
// the window stands as the user would see it behind the box.
class TBoxRecorder {
 public:
  explicit TBoxRecorder(std::function<void(const TBox&)> on_box = {});
  ~TBoxRecorder();
  TBoxRecorder(const TBoxRecorder&) = delete;
  TBoxRecorder& operator=(const TBoxRecorder&) = delete;

  std::vector<TBox> Boxes;

 private:
  std::function<void(const TBox&)> on_box_;
};

// Outside a TBoxRecorder a box fails the test (and shows nothing: no test may wait for a user).
void FailOnBoxes();

// UTF-8 of a QString, for comparisons with literals.
std::string Utf8(const QString& text);

// The box is the error box (its icon and caption) with the text given (UTF-8).
testing::AssertionResult IsErrorBox(const TBox& box, const std::string& text);

// A passport "pasport.dat" of the given lines (UTF-8), written Windows-1251 with CR LF.
void WritePasport(const std::string& folder, const std::vector<std::string>& lines);
// A report "ОТЧЕТЫ/<name>" of the given lines (UTF-8), written Windows-1251 with CR LF.
void WriteReport(const std::string& name, const std::vector<std::string>& lines);

}  // namespace ern::test
