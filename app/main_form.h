// The main window of the Qt face: the widgets of the window table, onto which it maps the
// window's behaviour (ui::TMainFormBehaviour: the handlers, the states, the log), and the
// clicks, keys and the closing that it forwards there.
#pragma once

#include <QWidget>
#include <array>

#include "app/memo_box.h"
#include "sorting/main_state.h"
#include "ui/main_form_behaviour.h"
#include "ui/main_view.h"

class QButtonGroup;
class QCloseEvent;
class QEvent;
class QFrame;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QShowEvent;

namespace ern {

class TMemoEdit;

class TMainForm : public QWidget, private ui::TMainView {
  Q_OBJECT

 public:
  static constexpr Qt::WindowFlags kWindowFlags =
      Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
      Qt::MSWindowsFixedSizeDialogHint;

  // Builds the controls, then runs FormCreate; an error of FormCreate is shown in the error box
  // before the window opens, and the window then opens as usual.
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

 private:
  // Memo1's side of the run log, and the behaviour over this window.
  TMemoEditBox memo_box_;
  ui::TMainFormBehaviour behaviour_{*this, memo_box_};

 public:
  // The controls, owned by the window (objectName = the field's name).
  QPushButton* PlayBitBtn = nullptr;
  QPushButton* CloseBitBtn = nullptr;
  QFrame* Bevel1 = nullptr;
  QGroupBox* ModeRadioGroup = nullptr;
  TMemoEdit* Memo1 = nullptr;
  // ExchangeCount, SortMode and Exchanges, which the behaviour keeps.
  TMainState& State = behaviour_.State;

  // The item of ModeRadioGroup with the given index, one for each sort mode.
  QRadioButton* ModeItem(int index) const { return mode_items_.at(static_cast<size_t>(index)); }
  // The index of the checked item of ModeRadioGroup.
  int ModeIndex() const;
  // Appends to Memo1.
  TRunLog& RunLog() { return behaviour_.RunLog(); }
  const ui::TMainFormBehaviour& Behaviour() const { return behaviour_; }

  // The event handlers; Sender is the object that raised the event and is not used.
  void FormCreate(QObject* Sender);
  void PlayBitBtnClick(QObject* Sender);
  void CloseBitBtnClick(QObject* Sender);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ui::TMainView.
  void SetControls(const ui::TControls& enabled) override;
  int SelectedModeItem() const override { return ModeIndex(); }
  void SetBusyCursor(bool busy) override;
  void ShowBox(const ui::TMessageBox& box) override;
  void CloseWindow() override;
  void DiscardInput() override;

  void BuildControls();
  void KeepDefaultButton();
  // Takes what the window system asks to be drawn, and no input, at the log's drawings during a
  // run, which otherwise handles no window messages.
  void DrawDuringRun();

  std::array<QRadioButton*, ui::kModeItemCount> mode_items_{};
  QButtonGroup* mode_ids_ = nullptr;
  bool busy_ = false;
  bool shown_ = false;
};

}  // namespace ern
