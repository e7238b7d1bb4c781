// The texts and the layout of the window as data: the bytes of a text, the spaces around every
// caption, every control inside the client area.
#include "ui/window_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/work_folder.h"
#include "ui/window_layout.h"

namespace ern::test {
namespace {

TEST(WindowTextsTest, TextsAreWindows1251) {
  // Compared byte by byte, without U, so that this check does not rest on the conversion. UTF-8
  // would take two bytes for a Cyrillic letter.
  EXPECT_EQ(std::string(ui::kDoneCaption), "\xDD\xD0\xCD");
  EXPECT_EQ(U(ui::kTitle), "ЭРН - Обработка отчетов ВЕЛТ");
  EXPECT_EQ(U(ui::kDoneText), "Выполнено");
  EXPECT_EQ(U(ui::ModeItemText(0)), " по наименованию пункта установки АТС ");
}

TEST(WindowTextsTest, EveryCaptionAndItemCarriesOneSpaceAtEachEnd) {
  std::vector<std::string_view> captions = {ui::kModeGroupCaption, ui::kPlayCaption,
                                            ui::kCloseCaption};
  for (int i = 0; i < ui::kModeItemCount; ++i)
    captions.push_back(ui::ModeItemText(i));
  for (const std::string_view caption : captions) {
    SCOPED_TRACE(U(caption));
    // The least is a space, one character and a space. Fatal, because size() - 2 would wrap round
    // for a caption of one byte.
    ASSERT_GE(caption.size(), 3u);
    EXPECT_EQ(caption.front(), ' ');
    EXPECT_EQ(caption.back(), ' ');
    // Together with the size this rules out a second space at either end and a caption of spaces
    // alone.
    EXPECT_NE(caption[1], ' ');
    EXPECT_NE(caption[caption.size() - 2], ' ');
  }
}

TEST(WindowLayoutTest, BevelCoversTheClientAreaAndTheOthersStandInsideItApart) {
  using ui::TControl;
  EXPECT_EQ(ui::PlaceOf(TControl::Bevel1), (ui::TPlace{0, 0, 297, 177}));
  const std::vector<TControl> inside = {TControl::ModeRadioGroup, TControl::Memo1,
                                        TControl::PlayBitBtn, TControl::CloseBitBtn};
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const ui::TPlace a = ui::PlaceOf(inside[i]);
    SCOPED_TRACE(i);
    // Strict on all four sides, so a control may not even touch the edge of the client area.
    EXPECT_GT(a.Left, 0);
    EXPECT_GT(a.Top, 0);
    EXPECT_LT(a.Left + a.Width, ui::kClientWidth);
    EXPECT_LT(a.Top + a.Height, ui::kClientHeight);
    // Takes each pair once and no control with itself: six pairs for the four controls.
    for (std::size_t j = 0; j < i; ++j) {
      const ui::TPlace b = ui::PlaceOf(inside[j]);
      // Two rectangles are apart when one ends at or before the start of the other, across or
      // down. Touching is allowed: one from 10 with width 20 ends at 30 and may have a neighbour
      // that starts at 30.
      const bool apart = a.Left + a.Width <= b.Left || b.Left + b.Width <= a.Left ||
                         a.Top + a.Height <= b.Top || b.Top + b.Height <= a.Top;
      EXPECT_TRUE(apart) << j;
    }
  }
}

}  // namespace
}  // namespace ern::test
