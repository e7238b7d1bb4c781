// The main window: the choice of the sort mode, the processing and exit buttons and the run log,
// and the state that the core reads (the exchange register and the sort mode).
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "app/memo_log.h"
#include "exchanges/main_state.h"

class QButtonGroup;
class QEvent;
class QFrame;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;

namespace ern {

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 297;
  static constexpr int kClientHeight = 177;
  static constexpr Qt::WindowFlags kWindowFlags =
      Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
      Qt::MSWindowsFixedSizeDialogHint;

  // Builds the controls, then runs FormCreate; an error of FormCreate is shown in the error box
  // before the window opens, and the window then opens as usual.
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The controls, owned by the window (objectName = the field's name).
  QPushButton* PlayBitBtn = nullptr;
  QPushButton* CloseBitBtn = nullptr;
  QFrame* Bevel1 = nullptr;
  QGroupBox* ModeRadioGroup = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  // ExchangeCount, SortMode and Exchanges.
  TMainState State;

  // The item of ModeRadioGroup with the given index, 0 to 2.
  QRadioButton* ModeItem(int index) const { return mode_items_.at(static_cast<size_t>(index)); }
  // The index of the checked item of ModeRadioGroup.
  int ModeIndex() const;
  // Appends to Memo1.
  TRunLog& RunLog() { return *log_; }

  // The event handlers; Sender is the object that raised the event and is not used.
  void FormCreate(QObject* Sender);
  void PlayBitBtnClick(QObject* Sender);
  void CloseBitBtnClick(QObject* Sender);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void KeepDefaultButton();

  std::array<QRadioButton*, 3> mode_items_{};
  QButtonGroup* mode_ids_ = nullptr;
  std::unique_ptr<TMemoLog> log_;
  bool shown_ = false;
};

}  // namespace ern
