// The text of Memo1 apart from its window: lines, the user's changes and their undoing, appending
// at the end, and positions in Windows' terms (CR LF).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/memo_text.h"

namespace ern::test {
namespace {

using win32::TMemoText;

std::vector<std::wstring> Lines(const TMemoText& text) {
  std::vector<std::wstring> lines;
  for (std::size_t i = 0; i < text.LineCount(); ++i)
    lines.emplace_back(text.LineText(i));
  return lines;
}

TEST(MemoTextTest, LineBreaksOfEveryKindBecomeOneLineFeed) {
  TMemoText text;
  // The lone CR after d ends one line and the CR LF after it another, so \r\r\n gives two breaks;
  // the last leaves an empty line at the end.
  text.SetText(L"a\r\nb\rc\nd\r\r\n");
  EXPECT_EQ(text.Text(), L"a\nb\nc\nd\n\n");
  EXPECT_EQ(Lines(text), (std::vector<std::wstring>{L"a", L"b", L"c", L"d", L"", L""}));
  EXPECT_EQ(text.CrLfText(), L"a\r\nb\r\nc\r\nd\r\n\r\n");
  EXPECT_EQ(text.CrLfSize(), text.CrLfText().size());
  EXPECT_TRUE(text.EndsWithEmptyLine());
}

TEST(MemoTextTest, ChangesAcrossLinesKeepEveryLineInItsPlace) {
  TMemoText text;
  text.SetText(L"one\ntwo\nthree\nfour");
  // "two\nthr" of "one\ntwo\nthree\nfour" replaced by "2\n2b\n".
  text.Select(4, 11);
  text.ReplaceSelection(L"2\r\n2b\n");
  EXPECT_EQ(Lines(text), (std::vector<std::wstring>{L"one", L"2", L"2b", L"ee", L"four"}));
  // The caret lands after the inserted text as stored, not as passed: "one\n" is 4 and "2\n2b\n" 5
  // more, the CR LF having shrunk to one character.
  EXPECT_EQ(text.Caret(), 9u);
  for (std::size_t line = 0; line < text.LineCount(); ++line) {
    EXPECT_EQ(text.LineOf(text.LineStart(line)), line);
    EXPECT_EQ(text.LineOf(text.LineEnd(line)), line);
  }
  text.Undo();
  EXPECT_EQ(text.Text(), L"one\ntwo\nthree\nfour");
  text.Redo();
  EXPECT_EQ(text.Text(), L"one\n2\n2b\nee\nfour");
}

TEST(MemoTextTest, LettersTypedInARowAreUndoneTogetherAndALineBreakApart) {
  TMemoText text;
  text.SetText(L"x");
  text.MoveCaret(1, false);
  for (const wchar_t* typed : {L"a", L"b", L"\n", L"c", L"d"})
    text.ReplaceSelection(typed);
  EXPECT_EQ(text.Text(), L"xab\ncd");
  // Three steps to undo: "cd", the break, then "ab". The break joins neither the letters before it
  // nor those after.
  text.Undo();
  EXPECT_EQ(text.Text(), L"xab\n");
  text.Undo();
  EXPECT_EQ(text.Text(), L"xab");
  text.Undo();
  EXPECT_EQ(text.Text(), L"x");
  EXPECT_FALSE(text.CanUndo());
  // Two of the three steps come back, so "cd" is still there to redo when z is typed.
  text.Redo();
  text.Redo();
  EXPECT_EQ(text.Text(), L"xab\n");
  // A new change drops what was left to redo.
  text.ReplaceSelection(L"z");
  EXPECT_FALSE(text.CanRedo());
}

TEST(MemoTextTest, AppendingKeepsTheUsersChangesUndoable) {
  TMemoText text;
  text.SetText(L"log");
  text.MoveCaret(0, false);
  text.ReplaceSelection(L"note ");
  text.Append(L"\nmore\nlines");
  EXPECT_EQ(text.Caret(), text.Size());
  EXPECT_EQ(Lines(text), (std::vector<std::wstring>{L"note log", L"more", L"lines"}));
  // Undo takes out only "note " at the front; the appended lines are no step of their own and
  // stay, though they came later.
  text.Undo();
  EXPECT_EQ(text.Text(), L"log\nmore\nlines");
}

TEST(MemoTextTest, PositionsInCrLfTermsAndBack) {
  TMemoText text;
  text.SetText(L"ab\ncd\n\nef");  // as CR LF: "ab\r\ncd\r\n\r\nef"
  const struct {
    std::size_t crlf;
    std::size_t position;
  } cases[] = {{0, 0}, {2, 2}, {3, 2}, {4, 3}, {6, 5}, {8, 6}, {10, 7}, {12, 9}, {99, 9}};
  // Offset 3 falls between the CR and the LF of the first break and goes back to the break at 2;
  // 99 is past the end and is held to the size, 9.
  for (const auto& c : cases) {
    EXPECT_EQ(text.FromCrLf(c.crlf), c.position) << c.crlf;
  }
  // The round trip holds from this side only: the CR LF offset 3 would come back as 2.
  for (std::size_t position = 0; position <= text.Size(); ++position)
    EXPECT_EQ(text.FromCrLf(text.ToCrLf(position)), position);
  EXPECT_EQ(text.ToCrLf(text.Size()), text.CrLfSize());
}

}  // namespace
}  // namespace ern::test
