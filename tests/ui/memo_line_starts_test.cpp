// The line index both memos keep beside their text, held to the line feeds of the text itself
// after each change.
#include "ui/memo_line_starts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

namespace ern::test {
namespace {

using Starts = ui::TLineStarts<std::size_t>;

// The index holds 0 and the place after every line feed of the text, and no more.
void ExpectIndexOf(const Starts& starts, const std::u16string& text) {
  // Counts the line feeds met so far, which is also the number of the line that begins after the
  // latest one. For an empty text it stays 0 and one start is expected.
  std::size_t line = 0;
  EXPECT_EQ(starts.Start(0), 0u);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\n')
      continue;
    ++line;
    // Fatal, so that Start is not asked for a line the index lacks. It leaves only this helper;
    // the calling test goes on.
    ASSERT_LT(line, starts.Count()) << "no start after the line feed at " << i;
    EXPECT_EQ(starts.Start(line), i + 1) << "line " << line;
  }
  // Catches starts left over from an earlier text, which the loop above would not meet.
  EXPECT_EQ(starts.Count(), line + 1);
}

TEST(MemoLineStarts, ResetAndAppendFindEveryLineFeed) {
  Starts starts;
  ExpectIndexOf(starts, u"");
  std::u16string text = u"one\n\ntwo";
  starts.Reset(text);
  ExpectIndexOf(starts, text);
  const std::u16string more = u" more\nthree\n";
  // The offset is the length before text grows, here 8. The line feeds at 5 and 11 of the added
  // part must give starts 14 and 20.
  starts.Append(text.size(), more);
  text += more;
  ExpectIndexOf(starts, text);
  starts.Reset(std::u16string());
  ExpectIndexOf(starts, u"");
}

TEST(MemoLineStarts, LineOfAndEnd) {
  const std::u16string text = u"ab\n\ncd";
  Starts starts;
  starts.Reset(text);
  const std::size_t lines[] = {0, 0, 0, 1, 2, 2, 2};  // a line feed is its line's
  for (std::size_t position = 0; position <= text.size(); ++position)
    EXPECT_EQ(starts.LineOf(position), lines[position]) << position;
  EXPECT_EQ(starts.End(0, text.size()), 2u);
  EXPECT_EQ(starts.End(1, text.size()), 3u);
  EXPECT_EQ(starts.End(2, text.size()), text.size());
}

struct ReplaceCase {
  const char* name;
  std::u16string text;
  std::size_t from;
  std::size_t to;
  std::u16string with;
  // Both line numbers are those of the text before the change. The line that holds `to` counts as
  // replaced although `to` itself is kept, since what is left of it joins the new text.
  std::size_t first_line;
  std::size_t last_line;
  // One more than the line feeds in `with`.
  std::size_t lines;  // that the replaced lines became
  friend void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }
};

class MemoLineStartsReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(MemoLineStartsReplace, KeepsTheIndexOfTheNewText) {
  const ReplaceCase& c = GetParam();
  Starts starts;
  starts.Reset(c.text);
  // The index sees only the old text and the edit; the same edit on a plain string gives the text
  // to hold it to.
  const auto replaced = starts.Replace(c.from, c.to, c.with);
  std::u16string text = c.text;
  text.replace(c.from, c.to - c.from, c.with);
  ExpectIndexOf(starts, text);
  EXPECT_EQ(replaced.first_line, c.first_line);
  EXPECT_EQ(replaced.last_line, c.last_line);
  EXPECT_EQ(replaced.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoLineStartsReplace,
    testing::Values(ReplaceCase{"TypedInALine", u"ab\ncd\nef", 4, 4, u"x", 1, 1, 1},
                    ReplaceCase{"LineBreakTyped", u"ab\ncd\nef", 4, 4, u"\n", 1, 1, 2},
                    ReplaceCase{"LineFeedTakenAway", u"ab\ncd\nef", 5, 6, u"", 1, 2, 1},
                    ReplaceCase{"SpanOverLinesShrinks", u"ab\ncd\nef\ngh", 1, 7, u"Z", 0, 2, 1},
                    ReplaceCase{"SpanOverLinesGrows", u"ab\ncd\nef", 1, 4, u"1\n2\n3\n", 0, 1, 4},
                    ReplaceCase{"WholeText", u"ab\ncd", 0, 5, u"", 0, 1, 1},
                    ReplaceCase{"AtTheEnd", u"ab\n", 3, 3, u"c\nd", 1, 1, 2}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

// Qt counts positions signed.
TEST(MemoLineStarts, SignedPositions) {
  ui::TLineStarts<long long> starts;
  const std::u16string text = u"a\nb\nc";
  starts.Reset(text);
  const auto replaced = starts.Replace(1, 3, std::u16string(u"\n\n\n"));
  EXPECT_EQ(replaced.first_line, 0);
  EXPECT_EQ(replaced.last_line, 1);
  // Three line feeds came in, and the old one at 3 now ends the fourth of these lines.
  EXPECT_EQ(replaced.lines, 4);
  EXPECT_EQ(starts.Count(), 5);
  EXPECT_EQ(starts.Start(4), 5);  // a\n\n\n\nc
  EXPECT_EQ(starts.LineOf(5), 4);
}

}  // namespace
}  // namespace ern::test
