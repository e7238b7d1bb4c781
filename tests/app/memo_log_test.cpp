// Appending to the run log in the Qt window: one line after whatever Memo1 holds, the caret and the
// end of the log in view.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <ostream>
#include <string>
#include <vector>

#include "app/memo_box.h"
#include "app/memo_edit.h"
#include "tests/app/app_support.h"
#include "ui/memo_log.h"

namespace ern::test {
namespace {

struct AppendCase {
  const char* before;              // what the box holds (typed by the user), UTF-8
  std::vector<std::string> lines;  // appended, Windows-1251
  const char* after;               // what it shows then, UTF-8
  friend void PrintTo(const AppendCase& c, std::ostream* os) {
    *os << '"' << c.before << "\" + " << c.lines.size() << " lines";
  }
};

class MemoLogTest : public testing::TestWithParam<AppendCase> {};

TEST_P(MemoLogTest, EachLineStandsOnALineOfItsOwnAfterWhatIsThere) {
  TMemoEdit memo;
  memo.setPlainText(QString::fromUtf8(GetParam().before));
  TMemoEditBox box;
  box.Attach(&memo);
  ui::TMemoLog log(box);
  for (const std::string& line : GetParam().lines)
    log.Append(line);
  log.ShowAppended();
  EXPECT_EQ(Utf8(memo.toPlainText()), GetParam().after);
  EXPECT_EQ(memo.LineCount(), memo.toPlainText().count(QLatin1Char('\n')) + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoLogTest,
    testing::Values(
        AppendCase{"", {W("АТС не найдены")}, "АТС не найдены"},
        AppendCase{"", {"a", "b", "c"}, "a\nb\nc"},
        // Typed text without a line end keeps its line; the new line starts below it.
        AppendCase{"typed", {"x"}, "typed\nx"},
        // Text that ends with Enter: the line it began takes the new line.
        AppendCase{"typed\n", {"x"}, "typed\nx"}, AppendCase{"a\n\nb", {"x"}, "a\n\nb\nx"},
        // An empty line is a line.
        AppendCase{"", {"a", "", "b"}, "a\n\nb"},
        // A lone line feed inside a line shows as a line break.
        AppendCase{"",
                   {W("Файл паспорта АТС A:\nНедопустимая емкость АТС"), W("Найдено АТС: 0")},
                   "Файл паспорта АТС A:\nНедопустимая емкость АТС\nНайдено АТС: 0"},
        // Bytes beyond ASCII are Windows-1251; the one it leaves undefined is kept as U+0098.
        AppendCase{"", {"\xB8\xA8\x98"}, "ёЁ\xC2\x98"}));

TEST(MemoLogTest, CaretGoesToTheEndOfTheLogAndTheEndComesIntoView) {
  TMemoEdit memo;
  memo.resize(281, 49);
  memo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
  memo.setPlainText(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"));
  memo.SetCaretPosition(0);
  TMemoEditBox box;
  box.Attach(&memo);
  ui::TMemoLog log(box);
  log.Append("seven");
  log.ShowAppended();
  EXPECT_EQ(memo.CaretPosition(), memo.toPlainText().size());
  EXPECT_FALSE(memo.CaretRect().isEmpty());
  EXPECT_EQ(memo.verticalScrollBar()->value(), memo.verticalScrollBar()->maximum());
  EXPECT_GT(memo.verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace ern::test
