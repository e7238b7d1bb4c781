// The run log's append rule over a box that the user may type into, and the pace of its drawing.
#include "ui/memo_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/work_folder.h"
#include "tests/ui/fake_face.h"

namespace ern::test {
namespace {

using std::chrono::milliseconds;
using ui::TMemoLog;

// The clock of a test, moved by hand.
TMemoLog::Clock::time_point now_of_test = TMemoLog::Clock::time_point(std::chrono::hours(1));
TMemoLog::Clock::time_point TestClock() {
  return now_of_test;
}

// A step of a case: the user types (UTF-8), or the log appends a line (Windows-1251).
struct Step {
  bool typed;
  std::string text;
};
Step Typed(const char* utf8) {
  return {true, utf8};
}
Step Line(const std::string& cp1251) {
  return {false, cp1251};
}

struct AppendCase {
  const char* name;
  std::vector<Step> steps;
  const char* after;  // the text of the box then, UTF-8
  friend void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }
};

class AppendRuleTest : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendRuleTest, EachLineStandsOnALineOfItsOwnAfterWhatIsThere) {
  TFakeMemo memo;
  TMemoLog log(memo, &TestClock);
  for (const Step& step : GetParam().steps) {
    if (step.typed) {
      log.ShowAppended();  // the user types only while no run is under way
      memo.Type(W(step.text));
    } else {
      log.Append(step.text);
    }
  }
  log.ShowAppended();
  EXPECT_EQ(U(memo.Text), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendRuleTest,
    testing::Values(
        AppendCase{"FirstLineOfAnEmptyBox", {Line(W("АТС не найдены"))}, "АТС не найдены"},
        AppendCase{"LinesOneBelowTheOther", {Line("a"), Line("b"), Line("c")}, "a\nb\nc"},
        // An empty line is a line, also as the first or the last one.
        AppendCase{
            "EmptyLines", {Line(""), Line("a"), Line(""), Line("b"), Line("")}, "\na\n\nb\n"},
        // Typed text without a line end keeps its line; the new line starts below it.
        AppendCase{"AfterTypedText", {Typed("typed"), Line("x")}, "typed\nx"},
        // Text that ends with Enter: the line it began takes the new line.
        AppendCase{"AfterTypedEnter", {Typed("typed\n"), Line("x")}, "typed\nx"},
        AppendCase{"AfterTypedEmptyLines", {Typed("a\n\nb"), Line("x")}, "a\n\nb\nx"},
        AppendCase{"EmptyLineAfterTypedEnter", {Typed("x\n"), Line(""), Line("b")}, "x\n\nb"},
        // Typing at the end of an appended line joins it; the next line still starts below.
        AppendCase{"TypedOntoALine", {Line("a"), Typed("bc"), Line("d")}, "abc\nd"},
        AppendCase{"TypedEnterAfterALine", {Line("a"), Typed("\n"), Line("d")}, "a\nd"},
        AppendCase{
            "TypedEnterAfterAnEmptyLine", {Line("a"), Line(""), Typed("\n"), Line("d")}, "a\n\nd"},
        // A lone line feed inside a line stays in it.
        AppendCase{
            "LoneLineFeed",
            {Line(W("Файл паспорта АТС A:\nНедопустимая емкость АТС")), Line(W("Найдено АТС: 0"))},
            "Файл паспорта АТС A:\nНедопустимая емкость АТС\nНайдено АТС: 0"}),
    [](const testing::TestParamInfo<AppendCase>& info) { return std::string(info.param.name); });

class PaceTest : public testing::Test {
 protected:
  void Wait(milliseconds time) { now_of_test += time; }

  // A display that takes `cost` to draw: the second drawing comes `wait` after the first has
  // ended, and not a millisecond sooner.
  void ExpectSecondDrawingAfter(milliseconds cost, milliseconds wait) {
    memo_.on_show = [this, cost] { Wait(cost); };
    log_.Append("1");
    Wait(wait - milliseconds(1));
    log_.Append("2");
    EXPECT_EQ(memo_.Shows, 1);
    Wait(milliseconds(1));
    log_.Append("3");
    EXPECT_EQ(memo_.Shows, 2);
    EXPECT_EQ(memo_.Text, "1\n2\n3");
  }

  TFakeMemo memo_;
  TMemoLog log_{memo_, &TestClock};
};

TEST_F(PaceTest, BoxIsDrawnAtMostOncePerIntervalAndOnceAtTheEnd) {
  // A quiet log draws its line at once.
  log_.Append("1");
  EXPECT_EQ(memo_.Text, "1");
  EXPECT_EQ(memo_.Shows, 1);
  // Lines that follow within the interval wait in the log, neither added nor drawn.
  Wait(milliseconds(10));
  log_.Append("2");
  Wait(TMemoLog::kShowInterval - milliseconds(11));
  log_.Append("3");
  EXPECT_EQ(memo_.Text, "1");
  EXPECT_EQ(memo_.Adds, 1);
  EXPECT_EQ(memo_.Shows, 1);
  // The first line at the end of the interval brings them all, in one addition.
  Wait(milliseconds(1));
  log_.Append("4");
  EXPECT_EQ(memo_.Text, "1\n2\n3\n4");
  EXPECT_EQ(memo_.Adds, 2);
  EXPECT_EQ(memo_.Shows, 2);
  // The end draws what waits, and only that.
  Wait(milliseconds(1));
  log_.Append("5");
  EXPECT_EQ(memo_.Shows, 2);
  log_.ShowAppended();
  EXPECT_EQ(memo_.Text, "1\n2\n3\n4\n5");
  EXPECT_EQ(memo_.Shows, 3);
  log_.ShowAppended();
  EXPECT_EQ(memo_.Adds, 3);
  EXPECT_EQ(memo_.Shows, 3);
}

TEST_F(PaceTest, IntervalCountsFromTheEndOfADrawing) {
  // A display that takes 2 ms to draw: the next drawing comes 40 ms after that, not 38.
  ExpectSecondDrawingAfter(milliseconds(2), milliseconds(40));
}

TEST_F(PaceTest, ABoxThatGrowsSlowWaitsLongerSoThatItCostsATwentiethOfTheRun) {
  // Taking the lines and drawing them costs 10 ms: the next drawing waits 19 times that, 190 ms.
  ExpectSecondDrawingAfter(milliseconds(10), milliseconds(190));
  // Once it is quick again, the interval is back to 40 ms.
  memo_.on_show = [] {};
  Wait(milliseconds(190));
  log_.Append("4");
  EXPECT_EQ(memo_.Shows, 3);
  Wait(TMemoLog::kShowInterval);
  log_.Append("5");
  EXPECT_EQ(memo_.Shows, 4);
  EXPECT_EQ(memo_.Text, "1\n2\n3\n4\n5");
}

TEST_F(PaceTest, EvenAVerySlowDrawingIsFollowedByTheNextWithinAQuarterSecond) {
  // A drawing of 100 ms would wait 1.9 s at 19 times its cost: the log would stand still for
  // most of the run. It waits kLongestWait.
  ExpectSecondDrawingAfter(milliseconds(100), TMemoLog::kLongestWait);
}

TEST_F(PaceTest, AMillionLinesInABurstAreDrawnOncePerInterval) {
  // 1,000,000 lines a microsecond apart: one second, 25 intervals.
  const std::string line = W("Заменен 7: Северная 01.03.2024");
  constexpr std::size_t kLines = 1'000'000;
  for (std::size_t i = 0; i < kLines; ++i) {
    log_.Append(line);
    now_of_test += std::chrono::microseconds(1);
  }
  log_.ShowAppended();
  EXPECT_LE(memo_.Shows, 27);
  EXPECT_GE(memo_.Shows, 25);
  EXPECT_EQ(memo_.Text.size(), kLines * (line.size() + 1) - 1);
}

}  // namespace
}  // namespace ern::test
