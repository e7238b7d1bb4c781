#include "app/main_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QWindow>

#include "app/error_box.h"
#include "app/images.h"
#include "app/memo_edit.h"
#include "app/message_boxes.h"
#include "app/system_text.h"
#include "ui/window_layout.h"
#include "ui/window_texts.h"

namespace ern {

namespace {

QRect Rect(const ui::TPlace& place) {
  return QRect(place.Left, place.Top, place.Width, place.Height);
}

QRect Geometry(ui::TControl control) {
  return Rect(ui::PlaceOf(control));
}

// While it lives, every key, click, wheel turn and input method's text that reaches any object of
// the program is dropped before it is acted on.
class InputDropper : public QObject {
 public:
  InputDropper() { qApp->installEventFilter(this); }
  ~InputDropper() override { qApp->removeEventFilter(this); }
  InputDropper(const InputDropper&) = delete;
  InputDropper& operator=(const InputDropper&) = delete;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    return event->isInputEvent() || event->type() == QEvent::InputMethod;
  }
};

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent, kWindowFlags) {
  BuildControls();
  memo_box_.Attach(Memo1, [this] {
    if (behaviour_.WindowState() == ui::TWindowState::Running)
      DrawDuringRun();
  });
  CatchAll([this] { FormCreate(this); });
}

TMainForm::~TMainForm() {
  // The controls go before the window does; no focus change may reach them meanwhile.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  if (busy_)
    QApplication::restoreOverrideCursor();
}

void TMainForm::BuildControls() {
  setWindowTitle(SystemText(ui::kTitle));
  setFixedSize(ui::kClientWidth, ui::kClientHeight);
  // The ground of the window is the button face, as on a dialog.
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  PlayBitBtn = new QPushButton(GlyphIcon(QStringLiteral(":/ern/play.png")),
                               SystemText(ui::kPlayCaption), this);
  PlayBitBtn->setObjectName(QStringLiteral("PlayBitBtn"));
  CloseBitBtn = new QPushButton(GlyphIcon(QStringLiteral(":/ern/close.png")),
                                SystemText(ui::kCloseCaption), this);
  CloseBitBtn->setObjectName(QStringLiteral("CloseBitBtn"));

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Bevel1->setLineWidth(1);
  Bevel1->setFocusPolicy(Qt::NoFocus);
  Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
  Bevel1->setGeometry(Geometry(ui::TControl::Bevel1));
  Bevel1->lower();

  ModeRadioGroup = new QGroupBox(SystemText(ui::kModeGroupCaption), this);
  ModeRadioGroup->setObjectName(QStringLiteral("ModeRadioGroup"));
  ModeRadioGroup->setGeometry(Geometry(ui::TControl::ModeRadioGroup));
  mode_ids_ = new QButtonGroup(ModeRadioGroup);
  // The items stand in the group's own coordinates, below its caption's line.
  const ui::TPlace inside{0, 0, ModeRadioGroup->width(), ModeRadioGroup->height()};
  const int line_height = ModeRadioGroup->fontMetrics().height();
  for (int i = 0; i < ui::kModeItemCount; ++i) {
    QRadioButton* item = new QRadioButton(SystemText(ui::ModeItemText(i)), ModeRadioGroup);
    item->setObjectName(QStringLiteral("ModeItem%1").arg(i));
    item->setGeometry(Rect(ui::ModeItemPlace(inside, line_height, i)));
    item->installEventFilter(this);
    mode_ids_->addButton(item, i);
    mode_items_[static_cast<size_t>(i)] = item;
  }
  ModeRadioGroup->installEventFilter(this);
  mode_items_[ui::kInitialModeItem]->setChecked(true);

  Memo1 = new TMemoEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(Geometry(ui::TControl::Memo1));
  Memo1->installEventFilter(this);

  PlayBitBtn->setGeometry(Geometry(ui::TControl::PlayBitBtn));
  CloseBitBtn->setGeometry(Geometry(ui::TControl::CloseBitBtn));
  for (QPushButton* button : {PlayBitBtn, CloseBitBtn}) {
    button->setIconSize(QSize(ui::kGlyphSize, ui::kGlyphSize));
    // The focused button carries the default mark (Enter itself goes through the behaviour).
    button->setAutoDefault(true);
    button->installEventFilter(this);
  }
  PlayBitBtn->setDefault(true);
  connect(qApp, &QApplication::focusChanged, this, [this] { KeepDefaultButton(); });

  connect(PlayBitBtn, &QPushButton::clicked, this,
          [this] { CatchAll([this] { PlayBitBtnClick(PlayBitBtn); }); });
  connect(CloseBitBtn, &QPushButton::clicked, this,
          [this] { CatchAll([this] { CloseBitBtnClick(CloseBitBtn); }); });

  // Tab order: the mode group (its checked item), the log, the processing button, the exit button.
  setTabOrder(mode_items_[ui::kInitialModeItem], Memo1);
  setTabOrder(Memo1, PlayBitBtn);
  setTabOrder(PlayBitBtn, CloseBitBtn);
  mode_items_[ui::kInitialModeItem]->setFocus();
}

void TMainForm::KeepDefaultButton() {
  // Outside a dialog a button loses the default mark with the focus; the processing button keeps
  // it unless the exit button has the focus, which then carries the mark itself.
  PlayBitBtn->setDefault(QApplication::focusWidget() != CloseBitBtn);
}

int TMainForm::ModeIndex() const {
  return mode_ids_->checkedId();
}

void TMainForm::FormCreate(QObject* /*Sender*/) {
  behaviour_.FormCreate();
}

void TMainForm::PlayBitBtnClick(QObject* /*Sender*/) {
  behaviour_.PlayBitBtnClick();
}

void TMainForm::CloseBitBtnClick(QObject* /*Sender*/) {
  behaviour_.CloseBitBtnClick();
}

void TMainForm::SetControls(const ui::TControls& enabled) {
  CloseBitBtn->setEnabled(enabled.CloseBitBtn);
  ModeRadioGroup->setEnabled(enabled.ModeRadioGroup);
  PlayBitBtn->setEnabled(enabled.PlayBitBtn);
  // A run that follows handles no window messages: show the change before it starts.
  if (isVisible())
    repaint();
}

void TMainForm::SetBusyCursor(bool busy) {
  if (busy == busy_)
    return;
  busy_ = busy;
  if (busy)
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  else
    QApplication::restoreOverrideCursor();
}

void TMainForm::ShowBox(const ui::TMessageBox& box) {
  // Before the window is first shown (an error of FormCreate), the box stands on its own.
  TMessageBoxes::Show(isVisible() ? this : nullptr, QtBox(box));
}

void TMainForm::DiscardInput() {
  // What the window system holds for the program, and what it still sends now, is taken and
  // dropped; paintings and the like that come with it are done.
  InputDropper dropper;
  QGuiApplication::sync();
}

void TMainForm::DrawDuringRun() {
  // A window restored or uncovered while the run works is drawn again here, at the log's drawing,
  // not when the run is over. The input waits, and DiscardInput drops it at the end of the run;
  // what does not wait (sent to the program rather than queued by the window system) is dropped
  // here.
  InputDropper dropper;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainForm::CloseWindow() {
  close();
}

void TMainForm::showEvent(QShowEvent* event) {
  if (!shown_ && !event->spontaneous()) {
    shown_ = true;
    // The whole window, frame and all, is centred where the platform tells its frame already.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (const QScreen* target = screen()) {
      const QRect outer = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                              size().grownBy(frame), target->availableGeometry());
      setGeometry(outer.marginsRemoved(frame));
    }
  }
  QWidget::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (behaviour_.CloseRequested())
    event->accept();
  else
    event->ignore();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  const int key = static_cast<const QKeyEvent*>(event)->key();
  ui::TKey pressed;
  if (key == Qt::Key_Return || key == Qt::Key_Enter)
    pressed = ui::TKey::Enter;
  else if (key == Qt::Key_Escape)
    pressed = ui::TKey::Escape;
  else
    return QWidget::eventFilter(watched, event);
  ui::TControl focus;
  if (watched == PlayBitBtn)
    focus = ui::TControl::PlayBitBtn;
  else if (watched == CloseBitBtn)
    focus = ui::TControl::CloseBitBtn;
  else if (watched == Memo1)
    focus = ui::TControl::Memo1;
  else if (watched == ModeRadioGroup || mode_ids_->buttons().contains(watched))
    focus = ui::TControl::ModeRadioGroup;
  else
    return QWidget::eventFilter(watched, event);
  bool used_up = true;
  CatchAll([&] { used_up = behaviour_.KeyPressed(pressed, focus); });
  return used_up;
}

}  // namespace ern
