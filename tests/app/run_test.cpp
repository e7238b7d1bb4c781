// Runs from the window: Ready to Done, Ready to Failed, the sort mode of each item, the keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/memo_edit.h"
#include "sorting/run_lock.h"
#include "tests/app/app_support.h"
#include "ui/memo_log.h"

namespace ern::test {
namespace {

// The enabled state of the controls, in one line: "Play on, Close off, Group off (off off off)".
std::string Controls(const TMainForm& form) {
  const auto on = [](const QWidget* w) { return w->isEnabled() ? "on" : "off"; };
  return std::string("Play ") + on(form.PlayBitBtn) + ", Close " + on(form.CloseBitBtn) +
         ", Group " + on(form.ModeRadioGroup) + " (" + on(form.ModeItem(0)) + " " +
         on(form.ModeItem(1)) + " " + on(form.ModeItem(2)) + ")";
}

const std::string kReady = "Play on, Close on, Group on (on on on)";
const std::string kRunning = "Play on, Close off, Group off (off off off)";
const std::string kDone = "Play off, Close on, Group off (off off off)";

// The window as it stood while a box stood: its controls, and whether the busy cursor was up.
struct TWhileBox {
  std::string controls;
  bool busy = true;
};

// Records the window into while_box each time a box stands.
std::function<void(const TBox&)> Record(const TMainForm& form, TWhileBox& while_box) {
  return [&form, &while_box](const TBox&) {
    while_box.controls = Controls(form);
    while_box.busy = QApplication::overrideCursor() != nullptr;
  };
}

// Two call records of hundred 31150, which the exchange Северная owns, on two dates, and a line
// that is no record.
const std::vector<std::string> kReport = {
    "Отчет о разговорах",
    "01.03.2024 10:15:00 1 31150 2345678 00:03:12",
    "02.03.2024 11:00:00 2 31150 2345679 00:01:00",
};

class RunTest : public testing::Test {
 protected:
  void SetUp() override {
    WritePasport("Северная", {"Site=Северная", "Cell=100", "Number1=31150"});
    MakeFolders("ОТЧЕТЫ");
  }

  // Presses the processing button as a user does, with the mouse.
  static void Press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  TWorkFolder folder_;
};

TEST_F(RunTest, ReadyToDoneSwitchesTheButtonsOnlyWhenTheBoxIsClosed) {
  WriteReport("a.rpt", kReport);
  TMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(Controls(form), kReady);

  // While the run writes its log, and while the completion box stands.
  std::vector<std::string> while_running;
  std::vector<bool> busy_while_running;
  QObject::connect(form.Memo1, &TMemoEdit::textChanged, [&] {
    while_running.push_back(Controls(form));
    const QCursor* cursor = QApplication::overrideCursor();
    busy_while_running.push_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
  });
  TWhileBox while_box;
  TBoxRecorder boxes(Record(form, while_box));
  Press(form.PlayBitBtn);

  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes.Boxes[0].Text), "Выполнено");
  EXPECT_EQ(Utf8(boxes.Boxes[0].Caption), "ЭРН");
  EXPECT_EQ(boxes.Boxes[0].Icon, QMessageBox::Information);
  EXPECT_EQ(while_box.controls, kRunning);
  EXPECT_FALSE(while_box.busy);
  ASSERT_FALSE(while_running.empty());
  EXPECT_EQ(while_running, std::vector<std::string>(while_running.size(), kRunning));
  EXPECT_EQ(busy_while_running, std::vector<bool>(while_running.size(), true));
  EXPECT_EQ(Controls(form), kDone);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(form.State.SortMode, 2);

  EXPECT_EQ(Utf8(form.Memo1->toPlainText()),
            "Северная : 31150\n"
            "Найдено АТС: 1\n"
            "----- Обработка a.rpt\n"
            "Создан 0: Северная 01.03.2024\n"
            "Создан 1: Северная 02.03.2024\n"
            "Обработано файлов отчетов: 1");
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), (std::vector<std::string>{"a.rpt"}));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/Северная 01.03.2024.rpt"), W(kReport[1]) + "\r\n");

  // No further run in this process; the window still closes.
  Press(form.PlayBitBtn);
  EXPECT_EQ(boxes.Boxes.size(), 1u);
  Press(form.CloseBitBtn);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(RunTest, WithNothingToDoTheRunStillCompletes) {
  TMainForm form;
  TBoxRecorder boxes;
  Press(form.PlayBitBtn);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes.Boxes[0].Text), "Выполнено");
  EXPECT_EQ(Controls(form), kDone);
  EXPECT_EQ(Utf8(form.Memo1->toPlainText()),
            "Северная : 31150\nНайдено АТС: 1\nФайлов отчетов нет");
}

TEST_F(RunTest, ReadyToFailedShowsTheErrorAndKeepsTheProcessingButton) {
  WriteReport("a.rpt", kReport);
  WriteBytes("ОТЧЕТЫ/Старые/a.rpt", "archived before");
  TMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TWhileBox while_box;
  TBoxRecorder boxes(Record(form, while_box));
  Press(form.PlayBitBtn);

  ASSERT_EQ(boxes.Boxes.size(), 1u);  // the error box, and no completion box
  EXPECT_TRUE(IsErrorBox(
      boxes.Boxes[0],
      "I/O error 183.\nОТЧЕТЫ\\a.rpt\nВ архиве уже есть ОТЧЕТЫ\\Старые\\a.rpt. Если это тот "
      "же отчет, он уже обработан: уберите его из папки ОТЧЕТЫ; если другой, переименуйте "
      "отчет в папке ОТЧЕТЫ и повторите обработку."));
  EXPECT_EQ(while_box.controls, kRunning);
  EXPECT_FALSE(while_box.busy);
  EXPECT_EQ(Controls(form), kRunning);  // Failed: as during the run
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Exists("ОТЧЕТЫ/a.rpt"));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/a.rpt"), "archived before");
  const QString log = form.Memo1->toPlainText();
  EXPECT_TRUE(
      log.endsWith(QStringLiteral("----- Обработка a.rpt\n"
                                  "Создан 0: Северная 01.03.2024\n"
                                  "Создан 1: Северная 02.03.2024\n"
                                  "Отменена незавершенная обработка a.rpt")))
      << Utf8(log);

  // Another press runs again, in the same mode, and fails the same way.
  Press(form.PlayBitBtn);
  ASSERT_EQ(boxes.Boxes.size(), 2u);
  EXPECT_EQ(boxes.Boxes[1].Text, boxes.Boxes[0].Text);
  EXPECT_EQ(Controls(form), kRunning);
  EXPECT_EQ(form.State.SortMode, 2);

  // The exit button is disabled; the window's close box still closes it.
  Press(form.CloseBitBtn);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
}

TEST_F(RunTest, RunWhileAnotherHoldsTheFolderFailsAndCanBeRepeated) {
  WriteReport("a.rpt", {kReport[1]});
  TMainForm form;
  TBoxRecorder boxes;
  {
    TRunLock other;
    ASSERT_EQ(other.Take(), TRunLock::Outcome::Held);
    Press(form.PlayBitBtn);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(Utf8(boxes.Boxes[0].Text),
              "Отчеты в этой папке уже обрабатывает другой запуск программы.\n" +
                  std::filesystem::current_path().string() +
                  "\nДождитесь, пока другой запуск (другое окно ЭРН или ern-batch по расписанию) "
                  "закончит работу, и повторите обработку.");
    EXPECT_EQ(Controls(form), kRunning);
    EXPECT_TRUE(Exists("ОТЧЕТЫ/a.rpt"));
  }
  Press(form.PlayBitBtn);
  ASSERT_EQ(boxes.Boxes.size(), 2u);
  EXPECT_EQ(Utf8(boxes.Boxes[1].Text), "Выполнено");
  EXPECT_EQ(Controls(form), kDone);
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), (std::vector<std::string>{"a.rpt"}));
}

// The item the user checks is the sort mode of the run, and so names the output file.
struct ModeCase {
  int item;
  const char* output;  // the output file of the first record
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << "item " << c.item; }
};

class RunModeTest : public RunTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(RunModeTest, CheckedItemIsTheSortMode) {
  WriteReport("a.rpt", {kReport[1]});
  TMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // A click on the item's text.
  QRadioButton* item = form.ModeItem(GetParam().item);
  QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(30, item->height() / 2));
  ASSERT_TRUE(form.ModeItem(GetParam().item)->isChecked());
  TBoxRecorder boxes;
  Press(form.PlayBitBtn);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(form.State.SortMode, GetParam().item);
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), (std::vector<std::string>{GetParam().output}));
}

INSTANTIATE_TEST_SUITE_P(Items, RunModeTest,
                         testing::Values(ModeCase{0, "Северная.rpt"}, ModeCase{1, "01.03.2024.rpt"},
                                         ModeCase{2, "Северная 01.03.2024.rpt"}));

// Keys as the window system delivers them, to whatever has the focus.
class KeyTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    form_ = std::make_unique<TMainForm>();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  void Key(QWidget* focus, Qt::Key key) {
    focus->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), focus);
    QTest::keyClick(form_->windowHandle(), key);
  }

  std::unique_ptr<TMainForm> form_;
};

TEST_F(KeyTest, EnterInTheLogStartsANewLineAndNoRun) {
  TBoxRecorder boxes;
  form_->Memo1->SetCaretPosition(form_->Memo1->toPlainText().size());
  Key(form_->Memo1, Qt::Key_Return);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
  Key(form_->Memo1, Qt::Key_Enter);
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(Controls(*form_), kReady);
  EXPECT_EQ(Utf8(form_->Memo1->toPlainText()), "Северная : 31150\nНайдено АТС: 1\nabc\n");
}

// Return and the Enter of the number block alike.
class EnterKeyTest : public KeyTest, public testing::WithParamInterface<Qt::Key> {};

TEST_P(EnterKeyTest, EnterOnTheModeGroupPressesTheProcessingButton) {
  for (int item : {2, 0}) {
    TBoxRecorder boxes;
    form_->ModeItem(item)->setChecked(true);
    Key(form_->ModeItem(item), GetParam());
    if (item == 2) {
      ASSERT_EQ(boxes.Boxes.size(), 1u);
      EXPECT_EQ(Utf8(boxes.Boxes[0].Text), "Выполнено");
      EXPECT_EQ(Controls(*form_), kDone);
      EXPECT_EQ(form_->State.SortMode, 2);
      form_ = std::make_unique<TMainForm>();
      form_->show();
      ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    } else {
      ASSERT_EQ(boxes.Boxes.size(), 1u);
      EXPECT_EQ(form_->State.SortMode, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterKeyTest, testing::Values(Qt::Key_Return, Qt::Key_Enter),
                         [](const testing::TestParamInfo<Qt::Key>& info) {
                           return std::string(info.param == Qt::Key_Return ? "Return" : "Enter");
                         });

TEST_F(KeyTest, EnterOnAFocusedButtonPressesThatButton) {
  {
    TBoxRecorder boxes;
    Key(form_->PlayBitBtn, Qt::Key_Return);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(Controls(*form_), kDone);
  }
  Key(form_->CloseBitBtn, Qt::Key_Return);
  EXPECT_FALSE(form_->isVisible());
}

TEST_F(KeyTest, EscapeDoesNothingAnywhere) {
  TBoxRecorder boxes;
  const QString log = form_->Memo1->toPlainText();
  for (QWidget* focus : std::vector<QWidget*>{form_->ModeItem(2), form_->Memo1, form_->PlayBitBtn,
                                              form_->CloseBitBtn}) {
    Key(focus, Qt::Key_Escape);
    EXPECT_TRUE(form_->isVisible()) << Utf8(focus->objectName());
    EXPECT_EQ(QApplication::focusWidget(), focus);
  }
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(Controls(*form_), kReady);
  EXPECT_EQ(form_->Memo1->toPlainText(), log);
}

TEST_F(KeyTest, TypedTextStaysAndTheRunWritesBelowIt) {
  WriteReport("a.rpt", {kReport[1]});
  form_->Memo1->SetCaretPosition(form_->Memo1->toPlainText().size());
  Key(form_->Memo1, Qt::Key_Return);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("note"));
  TBoxRecorder boxes;
  Key(form_->ModeItem(2), Qt::Key_Return);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(Utf8(form_->Memo1->toPlainText()),
            "Северная : 31150\nНайдено АТС: 1\nnote\n"
            "----- Обработка a.rpt\n"
            "Создан 0: Северная 01.03.2024\n"
            "Обработано файлов отчетов: 1");
}

// What the viewport of the log sees: its paintings and the changes of its text, in order.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(TMemoEdit* memo) : memo_(memo) {
    memo_->viewport()->installEventFilter(this);
    connect(memo_, &TMemoEdit::textChanged, this, [this] { Events.push_back('t'); });
  }
  ~PaintRecorder() override { memo_->viewport()->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      Events.push_back('p');
    return false;
  }
  int Paints() const { return static_cast<int>(std::count(Events.begin(), Events.end(), 'p')); }

  std::string Events;

 private:
  TMemoEdit* memo_;
};

TEST_F(KeyTest, TheLogIsPaintedDuringTheRunWithItsEndInView) {
  // Between the press and the completion box no message is handled: whatever the log shows by
  // then was painted right away, and the last painting came after the last line.
  WriteReport("a.rpt", {kReport[1]});
  QApplication::processEvents();
  PaintRecorder recorder(form_->Memo1);
  std::string events_at_box;
  bool end_in_view = false;
  TBoxRecorder boxes([&](const TBox&) {
    events_at_box = recorder.Events;
    const QScrollBar* bar = form_->Memo1->verticalScrollBar();
    end_in_view = bar->value() == bar->maximum() && !form_->Memo1->CaretRect().isEmpty();
  });
  Key(form_->ModeItem(2), Qt::Key_Return);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  ASSERT_NE(events_at_box.find('t'), std::string::npos) << events_at_box;
  EXPECT_LT(events_at_box.rfind('t'), events_at_box.rfind('p')) << events_at_box;
  EXPECT_TRUE(end_in_view);
}

TEST_F(KeyTest, ALongLogIsPaintedAtMostOncePerIntervalDuringTheRun) {
  // 150 call dates, so 150 slot lines in the log (each opens a file, which takes its time).
  std::vector<std::string> lines;
  for (int i = 0; i < 150; ++i) {
    const int day = 1 + i % 28;
    const int month = 1 + i / 28 % 12;
    const int year = 2000 + i / (28 * 12);
    char line[64];
    std::snprintf(line, sizeof line, "%02d.%02d.%04d 10:15:00 1 31150 2345678 00:03:12", day, month,
                  year);
    lines.emplace_back(line);
  }
  WriteReport("a.rpt", lines);
  form_->ModeItem(1)->setChecked(true);
  QApplication::processEvents();
  PaintRecorder recorder(form_->Memo1);
  int paints_at_box = -1;
  QElapsedTimer run;
  qint64 run_ms = 0;
  TBoxRecorder boxes([&](const TBox&) {
    run_ms = run.elapsed();
    paints_at_box = recorder.Paints();
  });
  run.start();
  Key(form_->ModeItem(1), Qt::Key_Return);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_GE(form_->Memo1->LineCount(), 150);
  // One painting per interval at most, besides the window's own before the run and the last one.
  EXPECT_GE(paints_at_box, 1);
  EXPECT_LE(paints_at_box, run_ms / ui::TMemoLog::kShowInterval.count() + 3) << run_ms << " ms";
}

// Input as the window system queues it while the program looks at none: each event waits in the
// queue and, when the program next takes its input, goes to the window then in front (the box
// that ends the run, once it is shown) or to the given widget.
class QueuedInput : public QObject {
 public:
  explicit QueuedInput(QWidget* target = nullptr) : target_(target) {}

  void Enter() {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
      QCoreApplication::postEvent(this, new QKeyEvent(type, Qt::Key_Return, Qt::NoModifier));
  }
  void Type(const QString& text) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
      QCoreApplication::postEvent(this, new QKeyEvent(type, Qt::Key_X, Qt::NoModifier, text));
  }
  // A click in the middle of the target, or of the front box's button.
  void Click() {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(
          this, new QMouseEvent(type, QPointF(), QPointF(), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
  }

  int Delivered = 0;

 protected:
  bool event(QEvent* event) override {
    QWidget* box = QApplication::activeModalWidget();
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
      QWidget* to = target_ ? target_ : box;
      if (to != nullptr) {
        ++Delivered;
        QApplication::sendEvent(to, &copy);
      }
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      QWidget* to = target_ ? target_ : box ? box->findChild<QPushButton*>() : nullptr;
      if (to != nullptr) {
        const QPointF at = QRectF(to->rect()).center();
        QMouseEvent copy(mouse->type(), at, to->mapToGlobal(at), mouse->button(), mouse->buttons(),
                         mouse->modifiers());
        ++Delivered;
        QApplication::sendEvent(to, &copy);
      }
      return true;
    }
    return QObject::event(event);
  }

 private:
  QWidget* target_;
};

// Shows the real boxes while it lives; each is closed by the test once the input queued before it
// has had its turn, and whether it was still on screen then is noted.
class RealBoxes : public QObject {
 public:
  RealBoxes() {
    TMessageBoxes::SetRecorder({});
    qApp->installEventFilter(this);
  }
  ~RealBoxes() override {
    qApp->removeEventFilter(this);
    FailOnBoxes();
  }

  std::vector<std::string> StillShown;  // the texts of the boxes on screen after that input

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box != nullptr && event->type() == QEvent::Show) {
      // Posted after everything queued so far: it runs when the queued input has gone.
      QMetaObject::invokeMethod(
          box,
          [this, box] {
            if (box->isVisible())
              StillShown.push_back(Utf8(box->text()));
            box->done(QMessageBox::Ok);
          },
          Qt::QueuedConnection);
      // Should the check never come, the box is not left waiting for a user.
      QTimer::singleShot(2000, box, [box] { box->done(QMessageBox::Ok); });
    }
    return false;
  }
};

struct QueuedCase {
  const char* name;
  bool fails;  // the run fails: the error box, else the completion box
  bool click;  // a click queued, else Enter
  friend void PrintTo(const QueuedCase& c, std::ostream* os) { *os << c.name; }
};

class QueuedInputTest : public KeyTest, public testing::WithParamInterface<QueuedCase> {};

TEST_P(QueuedInputTest, InputQueuedDuringTheRunDoesNotTouchTheBoxThatEndsIt) {
  WriteReport("a.rpt", kReport);
  if (GetParam().fails)
    WriteBytes("ОТЧЕТЫ/Старые/a.rpt", "archived before");
  QueuedInput input;
  bool queued = false;
  QObject::connect(form_->Memo1, &TMemoEdit::textChanged, &input, [&] {
    if (queued || form_->Behaviour().WindowState() != ui::TWindowState::Running)
      return;
    queued = true;
    if (GetParam().click)
      input.Click();
    else
      input.Enter();
  });
  RealBoxes boxes;
  Key(form_->ModeItem(2), Qt::Key_Return);
  ASSERT_TRUE(queued);
  ASSERT_EQ(boxes.StillShown.size(), 1u);
  if (GetParam().fails)
    EXPECT_TRUE(boxes.StillShown[0].starts_with("I/O error 183.\nОТЧЕТЫ\\a.rpt\n"))
        << boxes.StillShown[0];
  else
    EXPECT_EQ(boxes.StillShown[0], "Выполнено");
  EXPECT_EQ(input.Delivered, 0);
  EXPECT_EQ(Controls(*form_), GetParam().fails ? kRunning : kDone);
}

INSTANTIATE_TEST_SUITE_P(Boxes, QueuedInputTest,
                         testing::Values(QueuedCase{"EnterBeforeTheCompletionBox", false, false},
                                         QueuedCase{"ClickBeforeTheCompletionBox", false, true},
                                         QueuedCase{"EnterBeforeTheErrorBox", true, false},
                                         QueuedCase{"ClickBeforeTheErrorBox", true, true}),
                         [](const testing::TestParamInfo<QueuedCase>& info) {
                           return std::string(info.param.name);
                         });

// Paintings of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    Paints += event->type() == QEvent::Paint;
    return false;
  }
  int Paints = 0;
};

TEST_F(KeyTest, AWindowHiddenAndShownDuringTheRunIsDrawnAndTakesNoInput) {
  // A window minimised and restored while the run works: the window system asks for it to be
  // drawn anew, and the log's next drawing does; input meanwhile is not acted on.
  WriteReport("a.rpt", kReport);
  QApplication::processEvents();
  const QString log_before = form_->Memo1->toPlainText();
  QueuedInput typing(form_->Memo1);
  QueuedInput clicking(form_->ModeItem(0));
  std::vector<std::unique_ptr<PaintCounter>> painted;
  bool restored = false;
  QObject::connect(form_->Memo1, &TMemoEdit::textChanged, &typing, [&] {
    if (restored || form_->Behaviour().WindowState() != ui::TWindowState::Running)
      return;
    restored = true;
    form_->hide();
    form_->show();
    for (QWidget* control : std::vector<QWidget*>{form_->PlayBitBtn, form_->CloseBitBtn,
                                                  form_->ModeRadioGroup, form_->ModeItem(0)})
      painted.push_back(std::make_unique<PaintCounter>(control));
    typing.Type(QStringLiteral("x"));
    clicking.Click();
  });
  std::vector<int> paints_at_box;
  QImage shown_at_box;
  QImage drawn_at_box;
  TBoxRecorder boxes([&](const TBox&) {
    for (const auto& counter : painted)
      paints_at_box.push_back(counter->Paints);
    shown_at_box = form_->screen()->grabWindow(form_->winId()).toImage();
    drawn_at_box = form_->grab().toImage();
  });
  Key(form_->ModeItem(2), Qt::Key_Return);
  ASSERT_TRUE(restored);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  for (const int paints : paints_at_box)
    EXPECT_GE(paints, 1);
  // The window shows what its controls and the log draw at that moment.
  ASSERT_FALSE(shown_at_box.isNull());
  EXPECT_EQ(shown_at_box.convertToFormat(QImage::Format_RGB32),
            drawn_at_box.convertToFormat(QImage::Format_RGB32));
  // The key and the click came to nothing.
  EXPECT_EQ(typing.Delivered + clicking.Delivered, 0);
  EXPECT_FALSE(form_->Memo1->toPlainText().contains(u'x')) << Utf8(form_->Memo1->toPlainText());
  EXPECT_TRUE(form_->Memo1->toPlainText().startsWith(log_before));
  EXPECT_TRUE(form_->ModeItem(2)->isChecked());
}

}  // namespace
}  // namespace ern::test
