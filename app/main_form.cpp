#include "app/main_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QWindow>

#include "app/captions.h"
#include "app/error_box.h"
#include "app/images.h"
#include "app/message_boxes.h"
#include "sorting/report_run.h"
#include "sorting/start_up.h"

namespace ern {

namespace {

// The busy cursor while a run is under way; restored however the run ends.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

bool IsEnter(const QEvent* event) {
  if (event->type() != QEvent::KeyPress)
    return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent, kWindowFlags) {
  BuildControls();
  log_ = std::make_unique<TMemoLog>(Memo1);
  CatchAll([this] { FormCreate(this); });
}

TMainForm::~TMainForm() {
  // The controls go before the window does; no focus change may reach them meanwhile.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TMainForm::BuildControls() {
  setWindowTitle(AppTitle());
  setFixedSize(kClientWidth, kClientHeight);
  // The ground of the window is the button face, as on a dialog.
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  PlayBitBtn = new QPushButton(GlyphIcon(QStringLiteral(":/ern/play.png")), PlayCaption(), this);
  PlayBitBtn->setObjectName(QStringLiteral("PlayBitBtn"));
  CloseBitBtn = new QPushButton(GlyphIcon(QStringLiteral(":/ern/close.png")), CloseCaption(), this);
  CloseBitBtn->setObjectName(QStringLiteral("CloseBitBtn"));

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Bevel1->setLineWidth(1);
  Bevel1->setFocusPolicy(Qt::NoFocus);
  Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
  Bevel1->setGeometry(0, 0, kClientWidth, kClientHeight);
  Bevel1->lower();

  ModeRadioGroup = new QGroupBox(ModeGroupCaption(), this);
  ModeRadioGroup->setObjectName(QStringLiteral("ModeRadioGroup"));
  ModeRadioGroup->setGeometry(8, 8, 281, 73);
  mode_ids_ = new QButtonGroup(ModeRadioGroup);
  // The items in one column, spread over the height below the caption as a radio group lays
  // them out.
  const int text_height = ModeRadioGroup->fontMetrics().height();
  const int room = ModeRadioGroup->height() - text_height - 5;
  const int item_height = room / static_cast<int>(mode_items_.size());
  const int top = text_height + 1 + room % static_cast<int>(mode_items_.size()) / 2;
  for (int i = 0; i < static_cast<int>(mode_items_.size()); ++i) {
    QRadioButton* item = new QRadioButton(ModeItemText(i), ModeRadioGroup);
    item->setObjectName(QStringLiteral("ModeItem%1").arg(i));
    item->setGeometry(8, top + i * item_height, ModeRadioGroup->width() - 10, item_height);
    item->installEventFilter(this);
    mode_ids_->addButton(item, i);
    mode_items_[static_cast<size_t>(i)] = item;
  }
  ModeRadioGroup->installEventFilter(this);
  mode_items_[2]->setChecked(true);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(8, 88, 281, 49);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setTabChangesFocus(true);

  PlayBitBtn->setGeometry(8, 144, 137, 25);
  CloseBitBtn->setGeometry(152, 144, 137, 25);
  for (QPushButton* button : {PlayBitBtn, CloseBitBtn}) {
    button->setIconSize(QSize(18, 18));
    // Enter presses the button that has the focus.
    button->setAutoDefault(true);
  }
  PlayBitBtn->setDefault(true);
  connect(qApp, &QApplication::focusChanged, this, [this] { KeepDefaultButton(); });

  connect(PlayBitBtn, &QPushButton::clicked, this,
          [this] { CatchAll([this] { PlayBitBtnClick(PlayBitBtn); }); });
  connect(CloseBitBtn, &QPushButton::clicked, this,
          [this] { CatchAll([this] { CloseBitBtnClick(CloseBitBtn); }); });

  // Tab order: the mode group, the log, the processing button, the exit button.
  setTabOrder(mode_items_[2], Memo1);
  setTabOrder(Memo1, PlayBitBtn);
  setTabOrder(PlayBitBtn, CloseBitBtn);
  mode_items_[2]->setFocus();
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
  StartUp(State, *log_);
}

void TMainForm::PlayBitBtnClick(QObject* /*Sender*/) {
  CloseBitBtn->setEnabled(false);
  ModeRadioGroup->setEnabled(false);
  // The run handles no window messages: show the disabled controls before it starts.
  repaint();
  State.SortMode = ModeIndex();
  {
    BusyCursor busy;
    ProcessReports(State, *log_);
  }
  MessageBoxes::Show(this, {QMessageBox::Information, DoneCaption(), DoneText()});
  PlayBitBtn->setEnabled(false);
  CloseBitBtn->setEnabled(true);
}

void TMainForm::CloseBitBtnClick(QObject* /*Sender*/) {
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

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Enter on the mode group presses the default button.
  if (IsEnter(event) && (watched == ModeRadioGroup || mode_ids_->buttons().contains(watched))) {
    if (PlayBitBtn->isEnabled())
      PlayBitBtn->click();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace ern
