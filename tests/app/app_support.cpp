/*
 * Routes the program's message boxes to the running test and writes the Windows-1251 input files
 * it reads. The recorder in TMessageBoxes is shared state: a TBoxRecorder puts its own there, and
 * its destructor leaves the failing one of FailOnBoxes, not whichever stood before. The lives of
 * two recorders must therefore not overlap. Both file writers pass through Lines, which ends every
 * line, the last one too, with CR LF.
 */
#include "tests/app/app_support.h"

#include <gtest/gtest.h>

#include <utility>

namespace ern::test {

TBoxRecorder::TBoxRecorder(std::function<void(const TBox&)> on_box) : on_box_(std::move(on_box)) {
  TMessageBoxes::SetRecorder([this](const TBox& box) {
    Boxes.push_back(box);
    // The box is already in Boxes when the callback runs. The default callback is empty, and
    // calling an empty std::function throws.
    if (on_box_)
      on_box_(box);
  });
}

TBoxRecorder::~TBoxRecorder() {
  FailOnBoxes();
}

void FailOnBoxes() {
  TMessageBoxes::SetRecorder([](const TBox& box) {
    ADD_FAILURE() << "unexpected box: " << Utf8(box.Caption) << ": " << Utf8(box.Text);
  });
}

std::string Utf8(const QString& text) {
  return text.toStdString();
}

testing::AssertionResult IsErrorBox(const TBox& box, const std::string& text) {
  if (box.Icon == QMessageBox::Critical && Utf8(box.Caption) == "ЭРН - Обработка отчетов ВЕЛТ" &&
      Utf8(box.Text) == text)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "the box of icon " << box.Icon << " «" << Utf8(box.Caption) << "»: " << Utf8(box.Text);
}

namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines)
    bytes += W(line) + "\r\n";
  return bytes;
}

}  // namespace

void WritePasport(const std::string& folder, const std::vector<std::string>& lines) {
  WriteBytes(folder + "/pasport.dat", Lines(lines));
}

void WriteReport(const std::string& name, const std::vector<std::string>& lines) {
  WriteBytes("ОТЧЕТЫ/" + name, Lines(lines));
}

}  // namespace ern::test
