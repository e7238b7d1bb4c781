// The window's behaviour without a window: FormCreate, a run to Done and to Failed, the controls
// of each state and while each box stands, the keys, and what a click or a close does while a
// handler is under way.
#include "ui/main_form_behaviour.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "files/fault_platform.h"
#include "sorting/run_lock.h"
#include "tests/support/work_folder.h"
#include "tests/ui/fake_face.h"
#include "ui/window_texts.h"

namespace ern::test {
namespace {

using ui::TControl;
using ui::TKey;
using ui::TMemoLog;
using ui::TWindowState;

constexpr const char* kReady = "Play on, Close on, Group on";
constexpr const char* kRunning = "Play on, Close off, Group off";
constexpr const char* kDone = "Play off, Close on, Group off";

// A clock that stands still: the log draws its first line at once and then only when told to,
// so the drawings a test sees do not depend on the speed of the machine.
TMemoLog::Clock::time_point StillClock() {
  return TMemoLog::Clock::time_point(std::chrono::hours(1));
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines)
    bytes += W(line) + "\r\n";
  return bytes;
}

// Two call records of hundred 31150, which the exchange Северная owns, on two dates, and a line
// that is no record.
const std::vector<std::string> kReport = {
    "Отчет о разговорах",
    "01.03.2024 10:15:00 1 31150 2345678 00:03:12",
    "02.03.2024 11:00:00 2 31150 2345679 00:01:00",
};

class BehaviourTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteBytes("Северная/pasport.dat", Lines({"Site=Северная", "Cell=100", "Number1=31150"}));
    MakeFolders("ОТЧЕТЫ");
  }

  void Open() {
    form_.FormCreate();
    view_.Events.clear();
  }

  std::string Memo() const { return U(memo_.Text); }

  TWorkFolder folder_;
  TFakeView view_;
  TFakeMemo memo_{&view_.Events};
  ui::TMainFormBehaviour form_{view_, memo_, &StillClock};
};

TEST_F(BehaviourTest, FormCreateFindsTheExchangesMakesTheFoldersAndOpensReady) {
  form_.FormCreate();
  // The first line is drawn as it comes, the second with the end of FormCreate.
  EXPECT_EQ(view_.Events, (std::vector<std::string>{"log shown", "log shown", kReady}));
  EXPECT_EQ(form_.WindowState(), TWindowState::Ready);
  EXPECT_EQ(TFakeView::Describe(form_.Controls()), kReady);
  EXPECT_EQ(Memo(), "Северная : 31150\nНайдено АТС: 1");
  EXPECT_EQ(form_.State.ExchangeCount, 1);
  EXPECT_EQ(U(form_.State.Exchanges[0].Site), "Северная");
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
}

TEST_F(BehaviourTest, FormCreateErrorIsShownAndTheWindowOpensReadyAllTheSame) {
  // The passport opens, and reading it fails.
  TFaultPlatform faults;
  TScopedPlatform use(faults);
  faults.FailAt(TFaultPlatform::Op::Read, 1, winerr::kGenFailure);
  form_.FormCreate();
  ASSERT_EQ(view_.Boxes.size(), 1u);
  EXPECT_EQ(view_.Boxes[0].Icon, ui::TBoxIcon::Stop);
  EXPECT_EQ(view_.Boxes[0].Caption, ui::kTitle);
  EXPECT_EQ(U(view_.Boxes[0].Text),
            "I/O error 31.\nСеверная\\pasport.dat\nСбой диска или сети при работе с файлом. "
            "Проверьте диск или сетевую папку и запустите программу снова.");
  EXPECT_EQ(form_.WindowState(), TWindowState::Ready);
  EXPECT_EQ(view_.Events.back().substr(0, 9), "error box");
  // FormCreate ended at the discovery: the report folders are not made at this start.
  EXPECT_TRUE(Entries("ОТЧЕТЫ").empty());
}

TEST_F(BehaviourTest, RunTakesItsStepsInOrderAndSwitchesOnlyWhenTheBoxIsClosed) {
  WriteBytes("ОТЧЕТЫ/a.rpt", Lines(kReport));
  Open();
  std::string controls_in_box;
  std::string log_in_box;
  bool box_flag_in_box = false;
  view_.on_box = [&](const ui::TMessageBox&) {
    controls_in_box = TFakeView::Describe(form_.Controls());
    box_flag_in_box = form_.CompletionBoxShown();
    log_in_box = Memo();
  };
  form_.PlayBitBtnClick();

  // The log is drawn whole before the cursor is given back, and what was typed or clicked during
  // the run is dropped before the box comes.
  EXPECT_EQ(view_.Events, (std::vector<std::string>{kRunning, "mode item read", "busy on",
                                                    "log shown", "busy off", "input discarded",
                                                    "info box [ЭРН] Выполнено", kDone}));
  EXPECT_EQ(controls_in_box, kRunning);
  EXPECT_TRUE(box_flag_in_box);
  EXPECT_FALSE(form_.CompletionBoxShown());
  EXPECT_EQ(form_.WindowState(), TWindowState::Done);
  EXPECT_EQ(form_.State.SortMode, 2);
  const std::string log =
      "Северная : 31150\n"
      "Найдено АТС: 1\n"
      "----- Обработка a.rpt\n"
      "Создан 0: Северная 01.03.2024\n"
      "Создан 1: Северная 02.03.2024\n"
      "Обработано файлов отчетов: 1";
  EXPECT_EQ(log_in_box, log);
  EXPECT_EQ(Memo(), log);
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), (std::vector<std::string>{"a.rpt"}));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/Северная 01.03.2024.rpt"), W(kReport[1]) + "\r\n");

  // No further run in this process, by click or key; the exit button closes the window.
  view_.Events.clear();
  WriteBytes("ОТЧЕТЫ/b.rpt", Lines(kReport));
  form_.PlayBitBtnClick();
  EXPECT_TRUE(form_.KeyPressed(TKey::Enter, TControl::ModeRadioGroup));
  EXPECT_TRUE(view_.Events.empty());
  EXPECT_TRUE(Exists("ОТЧЕТЫ/b.rpt"));
  form_.CloseBitBtnClick();
  EXPECT_EQ(view_.Events, (std::vector<std::string>{"close window"}));
  EXPECT_TRUE(form_.CloseRequested());
  EXPECT_EQ(form_.WindowState(), TWindowState::Closed);
}

TEST_F(BehaviourTest, WithNothingToDoTheRunStillCompletes) {
  Open();
  form_.PlayBitBtnClick();
  ASSERT_EQ(view_.Boxes.size(), 1u);
  EXPECT_EQ(view_.Boxes[0].Icon, ui::TBoxIcon::Information);
  EXPECT_EQ(form_.WindowState(), TWindowState::Done);
  EXPECT_EQ(Memo(), "Северная : 31150\nНайдено АТС: 1\nФайлов отчетов нет");
}

TEST_F(BehaviourTest, FailedRunShowsTheErrorKeepsTheProcessingButtonAndRunsAgain) {
  WriteBytes("ОТЧЕТЫ/a.rpt", Lines(kReport));
  WriteBytes("ОТЧЕТЫ/Старые/a.rpt", "archived before");
  Open();
  std::string controls_in_box;
  view_.on_box = [&](const ui::TMessageBox&) {
    controls_in_box = TFakeView::Describe(form_.Controls());
  };
  form_.PlayBitBtnClick();

  ASSERT_EQ(view_.Boxes.size(), 1u);  // the error box, and no completion box
  EXPECT_EQ(view_.Boxes[0].Icon, ui::TBoxIcon::Stop);
  EXPECT_EQ(view_.Boxes[0].Caption, ui::kTitle);
  EXPECT_EQ(U(view_.Boxes[0].Text),
            "I/O error 183.\nОТЧЕТЫ\\a.rpt\nВ архиве уже есть ОТЧЕТЫ\\Старые\\a.rpt. Если это тот "
            "же отчет, он уже обработан: уберите его из папки ОТЧЕТЫ; если другой, переименуйте "
            "отчет в папке ОТЧЕТЫ и повторите обработку.");
  // The log is whole and the cursor given back before the box comes; the controls stay.
  EXPECT_EQ(view_.Events,
            (std::vector<std::string>{
                kRunning, "mode item read", "busy on", "log shown", "busy off", "input discarded",
                "error box [ЭРН - Обработка отчетов ВЕЛТ] I/O error 183.\nОТЧЕТЫ\\a.rpt\nВ архиве "
                "уже есть ОТЧЕТЫ\\Старые\\a.rpt. Если это тот же отчет, он уже обработан: уберите "
                "его из папки ОТЧЕТЫ; если другой, переименуйте отчет в папке ОТЧЕТЫ и повторите "
                "обработку."}));
  EXPECT_EQ(controls_in_box, kRunning);
  EXPECT_EQ(form_.WindowState(), TWindowState::Failed);
  EXPECT_EQ(TFakeView::Describe(form_.Controls()), kRunning);
  EXPECT_TRUE(Exists("ОТЧЕТЫ/a.rpt"));
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Старые/a.rpt"), "archived before");
  EXPECT_TRUE(
      Memo().ends_with("----- Обработка a.rpt\n"
                       "Создан 0: Северная 01.03.2024\n"
                       "Создан 1: Северная 02.03.2024\n"
                       "Отменена незавершенная обработка a.rpt"))
      << Memo();

  // The exit button does nothing; the close box still closes the window.
  view_.Events.clear();
  form_.CloseBitBtnClick();
  EXPECT_TRUE(view_.Events.empty());

  // Another press runs again, in the same mode, and fails the same way.
  form_.PlayBitBtnClick();
  ASSERT_EQ(view_.Boxes.size(), 2u);
  EXPECT_EQ(view_.Boxes[1].Text, view_.Boxes[0].Text);
  EXPECT_EQ(form_.WindowState(), TWindowState::Failed);
  EXPECT_EQ(form_.State.SortMode, 2);

  // Once the cause is gone, a press completes the run.
  std::filesystem::remove(std::filesystem::path(u8"ОТЧЕТЫ/Старые/a.rpt"));  // UTF-8 on Windows too
  view_.on_box = nullptr;
  form_.PlayBitBtnClick();
  ASSERT_EQ(view_.Boxes.size(), 3u);
  EXPECT_EQ(view_.Boxes[2].Icon, ui::TBoxIcon::Information);
  EXPECT_EQ(form_.WindowState(), TWindowState::Done);
  EXPECT_EQ(ReadBytes("ОТЧЕТЫ/Новые/Северная 01.03.2024.rpt"), W(kReport[1]) + "\r\n");
}

TEST_F(BehaviourTest, FailedWindowCloses) {
  WriteBytes("ОТЧЕТЫ/a.rpt", Lines(kReport));
  WriteBytes("ОТЧЕТЫ/Старые/a.rpt", "archived before");
  Open();
  form_.PlayBitBtnClick();
  ASSERT_EQ(form_.WindowState(), TWindowState::Failed);
  EXPECT_TRUE(form_.CloseRequested());
  EXPECT_EQ(form_.WindowState(), TWindowState::Closed);
  EXPECT_EQ(TFakeView::Describe(form_.Controls()), "Play off, Close off, Group off");
}

TEST_F(BehaviourTest, RunWhileAnotherHoldsTheFolderFailsAndCanBeRepeated) {
  WriteBytes("ОТЧЕТЫ/a.rpt", Lines({kReport[1]}));
  Open();
  {
    TRunLock other;
    ASSERT_EQ(other.Take(), TRunLock::Outcome::Held);
    form_.PlayBitBtnClick();
    ASSERT_EQ(view_.Boxes.size(), 1u);
    EXPECT_EQ(view_.Boxes[0].Icon, ui::TBoxIcon::Stop);
    EXPECT_EQ(U(view_.Boxes[0].Text),
              "Отчеты в этой папке уже обрабатывает другой запуск программы.\n" +
                  std::filesystem::current_path().string() +
                  "\nДождитесь, пока другой запуск (другое окно ЭРН или ern-batch по расписанию) "
                  "закончит работу, и повторите обработку.");
    EXPECT_EQ(form_.WindowState(), TWindowState::Failed);
    EXPECT_TRUE(Exists("ОТЧЕТЫ/a.rpt"));
  }
  form_.PlayBitBtnClick();
  ASSERT_EQ(view_.Boxes.size(), 2u);
  EXPECT_EQ(form_.WindowState(), TWindowState::Done);
  EXPECT_EQ(Entries("ОТЧЕТЫ/Старые"), (std::vector<std::string>{"a.rpt"}));
}

// While a box of a run stands, the window can be neither used nor closed: whatever reaches the
// behaviour through the box's own message loop changes nothing.
class InsideBoxTest : public BehaviourTest, public testing::WithParamInterface<bool> {};

TEST_P(InsideBoxTest, ClicksKeysAndClosesChangeNothing) {
  const bool failing = GetParam();
  WriteBytes("ОТЧЕТЫ/a.rpt", Lines(kReport));
  if (failing)
    WriteBytes("ОТЧЕТЫ/Старые/a.rpt", "archived before");
  Open();
  bool close_allowed = true;
  std::vector<std::string> events_in_box;
  view_.on_box = [&](const ui::TMessageBox&) {
    const std::size_t before = view_.Events.size();
    form_.PlayBitBtnClick();
    form_.CloseBitBtnClick();
    form_.KeyPressed(TKey::Enter, TControl::ModeRadioGroup);
    form_.KeyPressed(TKey::Enter, TControl::CloseBitBtn);
    form_.FormCreate();
    close_allowed = form_.CloseRequested();
    events_in_box.assign(view_.Events.begin() + static_cast<std::ptrdiff_t>(before),
                         view_.Events.end());
  };
  form_.PlayBitBtnClick();
  EXPECT_EQ(view_.Boxes.size(), 1u);
  EXPECT_FALSE(close_allowed);
  EXPECT_TRUE(events_in_box.empty());
  EXPECT_EQ(form_.WindowState(), failing ? TWindowState::Failed : TWindowState::Done);
  // After the box, the window closes as usual.
  EXPECT_TRUE(form_.CloseRequested());
}

INSTANTIATE_TEST_SUITE_P(Boxes, InsideBoxTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ErrorBox" : "CompletionBox");
                         });

// The checked item is the sort mode of the run, and so names the output file.
struct ModeCase {
  int item;
  const char* output;  // the output file of the record
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << "item " << c.item; }
};

class ModeTest : public BehaviourTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTest, CheckedItemIsTheSortMode) {
  WriteBytes("ОТЧЕТЫ/a.rpt", Lines({kReport[1]}));
  Open();
  view_.ModeItem = GetParam().item;
  form_.PlayBitBtnClick();
  EXPECT_EQ(form_.State.SortMode, GetParam().item);
  EXPECT_EQ(Entries("ОТЧЕТЫ/Новые"), (std::vector<std::string>{GetParam().output}));
}

INSTANTIATE_TEST_SUITE_P(Items, ModeTest,
                         testing::Values(ModeCase{0, "Северная.rpt"}, ModeCase{1, "01.03.2024.rpt"},
                                         ModeCase{2, "Северная 01.03.2024.rpt"}));

// Enter and Esc on each control that takes the focus, in the Ready state.
struct KeyCase {
  TKey key;
  TControl focus;
  bool used_up;             // false: the control takes the key itself
  const char* first_event;  // the first thing the behaviour does, or "" for nothing
  friend void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << (c.key == TKey::Enter ? "Enter" : "Esc") << " on " << static_cast<int>(c.focus);
  }
};

class KeyTest : public BehaviourTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, KeyDoesWhatItsFocusSays) {
  Open();
  EXPECT_EQ(form_.KeyPressed(GetParam().key, GetParam().focus), GetParam().used_up);
  if (*GetParam().first_event == '\0') {
    EXPECT_TRUE(view_.Events.empty());
    EXPECT_EQ(form_.WindowState(), TWindowState::Ready);
  } else {
    ASSERT_FALSE(view_.Events.empty());
    EXPECT_EQ(view_.Events[0], GetParam().first_event);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    testing::Values(KeyCase{TKey::Enter, TControl::ModeRadioGroup, true, kRunning},
                    KeyCase{TKey::Enter, TControl::PlayBitBtn, true, kRunning},
                    KeyCase{TKey::Enter, TControl::CloseBitBtn, true, "close window"},
                    KeyCase{TKey::Enter, TControl::Memo1, false, ""},
                    KeyCase{TKey::Escape, TControl::ModeRadioGroup, true, ""},
                    KeyCase{TKey::Escape, TControl::Memo1, true, ""},
                    KeyCase{TKey::Escape, TControl::PlayBitBtn, true, ""},
                    KeyCase{TKey::Escape, TControl::CloseBitBtn, true, ""}));

}  // namespace
}  // namespace ern::test
