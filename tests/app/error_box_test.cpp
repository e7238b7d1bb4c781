// The catch-all error box: its text (the full-stop rule, the path line), its caption and icon,
// errors of event handlers and of FormCreate.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <ostream>
#include <stdexcept>
#include <string>

#include "app/error_box.h"
#include "app/main_form.h"
#include "files/fault_platform.h"
#include "files/io_error.h"
#include "tests/app/app_support.h"

namespace ern::test {
namespace {

// The text shown for an error of a handler, whose message is given in Windows-1251.
std::string ShownText(const std::string& message) {
  // The count is checked as well as the text: without a box the function returns an empty string,
  // which the case of the empty message would otherwise take for a pass.
  TBoxRecorder boxes;
  CatchAll([&] { throw std::runtime_error(message); });
  EXPECT_EQ(boxes.Boxes.size(), 1u);
  return boxes.Boxes.empty() ? std::string() : Utf8(boxes.Boxes[0].Text);
}

// One row of the full-stop table: the message thrown and the text expected in the box.
struct StopCase {
  const char* message;  // UTF-8
  const char* shown;
  // GoogleTest finds PrintTo by argument lookup and names the case by its message; without it the
  // case would print as the raw bytes of two pointers.
  friend void PrintTo(const StopCase& c, std::ostream* os) { *os << '"' << c.message << '"'; }
};

class FullStopTest : public testing::TestWithParam<StopCase> {};

TEST_P(FullStopTest, FullStopOnlyAfterACharacterAboveTheDot) {
  EXPECT_EQ(ShownText(W(GetParam().message)), GetParam().shown);
}

// The rule goes by the byte value of the last character. The space, "!", ")", "," and "-" lie
// below the dot (0x2E) and get nothing, nor does the dot itself; "/" is 0x2F, the first value
// above it, and gets one. Cyrillic letters are bytes above 0x7F in Windows-1251, so they count as
// above the dot only when compared as unsigned. "ё" and "Ё" lie apart from the run of the other
// Russian letters and have a case of their own. An empty message stays empty.
INSTANTIATE_TEST_SUITE_P(
    Messages, FullStopTest,
    testing::Values(StopCase{"File not found", "File not found."}, StopCase{"abc.", "abc."},
                    StopCase{"abc ", "abc "}, StopCase{"abc!", "abc!"}, StopCase{"abc)", "abc)"},
                    StopCase{"abc,", "abc,"}, StopCase{"abc-", "abc-"}, StopCase{"", ""},
                    StopCase{"abc/", "abc/."}, StopCase{"I/O error 183", "I/O error 183."},
                    StopCase{"Ошибка чтения", "Ошибка чтения."}, StopCase{"ёЁ", "ёЁ."}));

// The only test here that lets a real box open: the empty recorder takes away the failing one set
// in main, and FailOnBoxes puts it back after the box.
TEST(ErrorBoxTest, ShownBoxIsModalToTheProgramWithOneOkButton) {
  TMessageBoxes::SetRecorder({});
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::WindowModality modality = Qt::NonModal;
  QList<QAbstractButton*> buttons;
  // Looks for the box from inside its own message loop, and presses OK.
  QTimer closer;
  // The timer repeats until a modal box is up, as the first ticks may come too early. Everything
  // is read before the click, because the box closes on it; without the click CatchAll would never
  // return.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr)
      return;
    closer.stop();
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    modality = box->windowModality();
    buttons = box->buttons();
    box->button(QMessageBox::Ok)->click();
  });
  // Started before CatchAll, which blocks in the loop of the box until OK is pressed.
  closer.start(10);
  CatchAll([] { throw IoError(2, W("ОТЧЕТЫ\\a.rpt")); });
  FailOnBoxes();
  EXPECT_EQ(Utf8(caption), "ЭРН - Обработка отчетов ВЕЛТ");
  EXPECT_EQ(Utf8(text),
            "File not found.\nОТЧЕТЫ\\a.rpt\nОтчет убрали из папки ОТЧЕТЫ во "
            "время обработки. Проверьте, где он, и повторите обработку.");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(modality, Qt::ApplicationModal);
  // Only the number of buttons is used here: the pointers were collected while the box stood and
  // must not be followed after it has closed.
  ASSERT_EQ(buttons.size(), 1);
}

// The path gets no full stop, though it ends in a letter: the full-stop rule applies to the
// message line alone.
TEST(ErrorBoxTest, FileErrorShowsItsPathOnALineOfItsOwn) {
  TBoxRecorder boxes;
  CatchAll([] { throw IoError(2, W("ОТЧЕТЫ\\отчет.rpt")); });
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_TRUE(IsErrorBox(boxes.Boxes[0],
                         "File not found.\nОТЧЕТЫ\\отчет.rpt\nОтчет убрали из папки ОТЧЕТЫ во "
                         "время обработки. Проверьте, где он, и повторите обработку."));
}

// An empty path leaves out its whole line, so the advice follows the message with no blank line
// between them.
TEST(ErrorBoxTest, FileErrorWithoutPathShowsTheMessageOnly) {
  TBoxRecorder boxes;
  CatchAll([] { throw IoError(5, std::string()); });
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes.Boxes[0].Text),
            "File access denied.\nНет прав на этот файл или папку. Попросите администратора "
            "дать права на чтение и запись и повторите обработку.");
}

TEST(ErrorBoxTest, HandlerErrorEscapingToTheApplicationIsShownAndTheLoopGoesOn) {
  // An object whose event handler fails: the application object is the catch-all.
  struct Failing : QObject {
    int handled = 0;
    bool event(QEvent* event) override {
      // Only the User event fails; the others keep the normal handling of QObject.
      if (event->type() != QEvent::User)
        return QObject::event(event);
      ++handled;
      throw IoError(101, W("ОТЧЕТЫ\\Новые\\АТС 31150.rpt"));
    }
  } failing;
  TBoxRecorder boxes;
  // sendEvent leaves the event with the caller, so it may live on the stack. postEvent takes
  // ownership, so the posted events below come from new.
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&failing, &event);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes.Boxes[0].Caption), "ЭРН - Обработка отчетов ВЕЛТ");
  EXPECT_EQ(Utf8(boxes.Boxes[0].Text),
            "Disk full.\nОТЧЕТЫ\\Новые\\АТС 31150.rpt\nДиск заполнен. Освободите место на диске "
            "рабочей папки и повторите обработку.");

  // Through the message loop as well; the loop goes on to the next message.
  QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  // One event sent and two posted make three handled and three boxes: the error of the first
  // posted event did not keep the second from being delivered.
  EXPECT_EQ(failing.handled, 3);
  EXPECT_EQ(boxes.Boxes.size(), 3u);
}

TEST(ErrorBoxTest, DiscoveryErrorIsShownBeforeTheWindowOpensWhichThenOpensReady) {
  TWorkFolder folder;
  WritePasport("Северная", {"Site=Северная", "Cell=100", "Number1=31150"});
  MakeFolders("ОТЧЕТЫ");
  // The passport opens, and reading it fails.
  TFaultPlatform faults;
  // Declared after faults, so it is destroyed first and the platform it refers to outlives it.
  TScopedPlatform use(faults);
  faults.FailAt(TFaultPlatform::Op::Read, 1, winerr::kGenFailure);

  // Starts as true, so that the check below can pass only if the callback ran and found no visible
  // top-level window.
  bool window_open_at_box = true;
  TBoxRecorder boxes([&](const TBox&) {
    window_open_at_box = false;
    for (const QWidget* window : QApplication::topLevelWidgets())
      window_open_at_box = window_open_at_box || window->isVisible();
  });
  // The box comes up inside the constructor, before show is called.
  TMainForm form;
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_FALSE(window_open_at_box);
  EXPECT_TRUE(
      IsErrorBox(boxes.Boxes[0],
                 "I/O error 31.\nСеверная\\pasport.dat\nСбой диска или сети при работе с файлом. "
                 "Проверьте диск или сетевую папку и запустите программу снова."));
  // FormCreate ended at the discovery: the report folders are not made at this start.
  EXPECT_TRUE(Entries("ОТЧЕТЫ").empty());

  // The error ends the start-up work but not the form: its controls can be used, and mode 2 stands
  // without anyone having picked it.
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(form.PlayBitBtn->isEnabled());
  EXPECT_TRUE(form.CloseBitBtn->isEnabled());
  EXPECT_TRUE(form.ModeRadioGroup->isEnabled());
  EXPECT_EQ(form.ModeIndex(), 2);
}

}  // namespace
}  // namespace ern::test
