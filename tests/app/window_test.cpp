// The window as built: geometry, flags, texts, font, images, tab order and the state it opens in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/memo_edit.h"
#include "app/window_font.h"
#include "tests/app/app_support.h"

namespace ern::test {
namespace {

class WindowTest : public testing::Test {
 protected:
  TWorkFolder folder_;
};

TEST_F(WindowTest, ClientAreaIsFixedAt297By177AndCentredWhenShown) {
  TMainForm form;
  EXPECT_EQ(form.size(), QSize(297, 177));
  EXPECT_EQ(form.minimumSize(), QSize(297, 177));
  EXPECT_EQ(form.maximumSize(), QSize(297, 177));

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.size(), QSize(297, 177));
  // Centred to the pixel, give or take the rounding of a frame of odd size.
  const QPoint offset = form.frameGeometry().center() - form.screen()->availableGeometry().center();
  EXPECT_LE(std::abs(offset.x()), 2) << form.frameGeometry().x();
  EXPECT_LE(std::abs(offset.y()), 2) << form.frameGeometry().y();
}

TEST_F(WindowTest, TitleBarCarriesSystemMenuAndCloseBoxOnly) {
  TMainForm form;
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_EQ(flags, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(Utf8(form.windowTitle()), "ЭРН - Обработка отчетов ВЕЛТ");
}

TEST_F(WindowTest, ControlsStandWhereTheLayoutPutsThem) {
  TMainForm form;
  const struct {
    const char* name;
    QRect geometry;
  } controls[] = {
      {"Bevel1", {0, 0, 297, 177}},         {"ModeRadioGroup", {8, 8, 281, 73}},
      {"Memo1", {8, 88, 281, 49}},          {"PlayBitBtn", {8, 144, 137, 25}},
      {"CloseBitBtn", {152, 144, 137, 25}},
  };
  for (const auto& control : controls) {
    const QWidget* widget = form.findChild<QWidget*>(QString::fromLatin1(control.name));
    ASSERT_NE(widget, nullptr) << control.name;
    EXPECT_EQ(widget->geometry(), control.geometry) << control.name;
    EXPECT_EQ(widget->parentWidget(), &form) << control.name;
  }
  // The three items in one column, inside the group, one below the other.
  for (int i = 0; i < 3; ++i) {
    const QRect item = form.ModeItem(i)->geometry();
    EXPECT_TRUE(form.ModeRadioGroup->rect().adjusted(2, 2, -2, -2).contains(item)) << i;
    if (i > 0) {
      EXPECT_EQ(item.left(), form.ModeItem(i - 1)->geometry().left());
      EXPECT_GE(item.top(), form.ModeItem(i - 1)->geometry().bottom());
    }
  }
}

TEST_F(WindowTest, CaptionsAndItemsCarryOneSpaceAtEachEnd) {
  TMainForm form;
  EXPECT_EQ(Utf8(form.ModeRadioGroup->title()), " Упорядочить разговоры в отчетах ");
  EXPECT_EQ(Utf8(form.ModeItem(0)->text()), " по наименованию пункта установки АТС ");
  EXPECT_EQ(Utf8(form.ModeItem(1)->text()), " по дате разговора ");
  EXPECT_EQ(Utf8(form.ModeItem(2)->text()), " по обоим параметрам ");
  EXPECT_EQ(Utf8(form.PlayBitBtn->text()), " Обработка ");
  EXPECT_EQ(Utf8(form.CloseBitBtn->text()), " Выход ");
  EXPECT_EQ(form.ModeRadioGroup->findChildren<QRadioButton*>().size(), 3);
}

TEST_F(WindowTest, LogWrapsScrollsVerticallyAndTakesTyping) {
  TMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  TMemoEdit* memo = form.Memo1;
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // A line wider than the box wraps onto the next row, within the width of the box.
  memo->setPlainText(QStringLiteral("word ").repeated(12) + QStringLiteral("end"));
  memo->SetCaretPosition(0);
  const QRect first_row = memo->CaretRect();
  memo->SetCaretPosition(memo->toPlainText().size());
  const QRect last_row = memo->CaretRect();
  ASSERT_FALSE(first_row.isEmpty());
  ASSERT_FALSE(last_row.isEmpty());
  EXPECT_EQ(last_row.top(), first_row.top() + memo->fontMetrics().height());
  EXPECT_LT(last_row.right(), memo->viewport()->width());
  // Editable by the user: typing and Enter go into the text.
  memo->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(memo, QStringLiteral("ab"));
  QTest::keyClick(memo, Qt::Key_Return);
  EXPECT_TRUE(memo->toPlainText().endsWith(QStringLiteral("endab\n")));
  // No limit on its length.
  const qsizetype typed = memo->toPlainText().size();
  const QString line = QStringLiteral("Заменен 7: Северная 01.03.2024\n");
  for (int i = 0; i < 100'000; ++i)
    memo->AppendText(line);
  EXPECT_EQ(memo->LineCount(), 100'002);
  EXPECT_EQ(memo->toPlainText().size(), typed + 100'000 * line.size());
}

TEST_F(WindowTest, BevelIsAOnePixelSunkenFrameOverTheClientArea) {
  TMainForm form;
  EXPECT_EQ(form.Bevel1->focusPolicy(), Qt::NoFocus);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QImage image = form.grab().toImage();
  const QColor shadow = form.palette().color(QPalette::Dark);
  const QColor light = form.palette().color(QPalette::Light);
  const QColor face = form.palette().color(QPalette::Button);
  ASSERT_NE(shadow, light);
  const int w = image.width() - 1;
  const int h = image.height() - 1;
  // Top and left edge in the shadow, bottom and right edge in the highlight, one pixel wide.
  EXPECT_EQ(QColor(image.pixel(150, 0)), shadow);
  EXPECT_EQ(QColor(image.pixel(0, 100)), shadow);
  EXPECT_EQ(QColor(image.pixel(150, h)), light);
  EXPECT_EQ(QColor(image.pixel(w, 100)), light);
  EXPECT_EQ(QColor(image.pixel(150, 1)), face);
  EXPECT_EQ(QColor(image.pixel(1, 100)), face);
}

TEST_F(WindowTest, OpensReadyWithItem2CheckedAndTheDiscoveryInTheLog) {
  WritePasport("Северная", {"Site=Северная", "Cell=100", "Number1=31150"});
  WritePasport("Озерная", {"Site=Озерная", "Cell=120", "Number1=31601"});
  MakeFolders("ОТЧЕТЫ");
  TMainForm form;
  EXPECT_EQ(form.ModeIndex(), 2);
  EXPECT_TRUE(form.ModeItem(2)->isChecked());
  for (QWidget* control :
       std::vector<QWidget*>{form.PlayBitBtn, form.CloseBitBtn, form.ModeRadioGroup,
                             form.ModeItem(0), form.ModeItem(1), form.ModeItem(2), form.Memo1})
    EXPECT_TRUE(control->isEnabled()) << Utf8(control->objectName());
  EXPECT_EQ(form.State.ExchangeCount, 1);
  EXPECT_EQ(U(form.State.Exchanges[0].Site), "Северная");
  // The order of the folders is the listing's: compare the lines as a set, the count last.
  const QStringList lines = form.Memo1->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 4) << Utf8(form.Memo1->toPlainText());
  EXPECT_TRUE(lines.contains(QStringLiteral("Северная : 31150")));
  const int rejected = lines.indexOf(QStringLiteral("Файл паспорта АТС Озерная:"));
  ASSERT_GE(rejected, 0);
  EXPECT_EQ(lines.value(rejected + 1), QStringLiteral("Недопустимая емкость АТС"));
  EXPECT_EQ(lines.last(), QStringLiteral("Найдено АТС: 1"));
  // FormCreate made the two report folders.
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
}

TEST_F(WindowTest, WithoutReportFolderOpensSilentlyAndCreatesNothing) {
  TBoxRecorder boxes;
  TMainForm form;
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(Utf8(form.Memo1->toPlainText()), "АТС не найдены");
  EXPECT_TRUE(Entries(".").empty());
}

TEST_F(WindowTest, TabGoesGroupLogProcessingExitAndRound) {
  TMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(QApplication::focusWidget(), form.ModeItem(2));
  const std::vector<QWidget*> order = {form.Memo1, form.PlayBitBtn, form.CloseBitBtn,
                                       form.ModeItem(2)};
  for (QWidget* next : order) {
    QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << Utf8(next->objectName());
  }
  // Backwards from the group to the exit button.
  QTest::keyClick(form.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), form.CloseBitBtn);
}

TEST_F(WindowTest, ProcessingButtonIsTheDefaultOneUnlessTheExitButtonHasTheFocus) {
  TMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_TRUE(form.PlayBitBtn->isDefault());
  EXPECT_FALSE(form.CloseBitBtn->isDefault());
  const struct {
    QWidget* focus;
    bool play_default;
  } steps[] = {{form.PlayBitBtn, true},
               {form.CloseBitBtn, false},
               {form.Memo1, true},
               {form.ModeItem(2), true}};
  for (const auto& step : steps) {
    step.focus->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(form.PlayBitBtn->isDefault(), step.play_default) << Utf8(step.focus->objectName());
  }
}

TEST_F(WindowTest, GlyphStandsFourPixelsLeftOfTheCaptionAndThePairIsCentred) {
  TMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QFontMetrics metrics(form.font());
  for (QPushButton* button : {form.PlayBitBtn, form.CloseBitBtn}) {
    SCOPED_TRACE(Utf8(button->objectName()));
    // The first column of the glyph that holds ink.
    const QImage glyph = button->icon().pixmap(18, 18).toImage();
    int glyph_ink = 18;
    for (int x = 0; x < 18 && glyph_ink == 18; ++x) {
      for (int y = 0; y < 18; ++y) {
        if (qAlpha(glyph.pixel(x, y)) == 255)
          glyph_ink = x;
      }
    }
    // Columns of the drawn button: coloured ink (the glyph) and black ink (the caption).
    const QImage face = button->grab().toImage();
    int coloured = -1;
    int text_left = -1;
    for (int x = 4; x < face.width() - 4; ++x) {
      for (int y = 4; y < face.height() - 4; ++y) {
        const QColor c(face.pixel(x, y));
        if (coloured < 0 && c.saturation() > 150)
          coloured = x;
        if (text_left < 0 && coloured >= 0 && x >= coloured + 18 - glyph_ink && c.value() < 60)
          text_left = x;
      }
    }
    ASSERT_GE(coloured, 0);
    ASSERT_GE(text_left, 0);
    const int glyph_left = coloured - glyph_ink;
    const int pair = 18 + 4 + metrics.horizontalAdvance(button->text());
    EXPECT_LE(std::abs(glyph_left - (button->width() - pair) / 2), 1);
    // The caption starts 4 pixels after the glyph, with its leading space.
    EXPECT_GE(text_left, glyph_left + 18 + 4 + metrics.horizontalAdvance(QLatin1Char(' ')) - 1);
    EXPECT_LE(text_left, glyph_left + 18 + 4 + metrics.horizontalAdvance(QLatin1Char(' ')) + 2);
  }
}

TEST_F(WindowTest, IconAndGlyphs) {
  TMainForm form;
  EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(64, 64)));
  const QImage icon = QApplication::windowIcon().pixmap(64, 64).toImage();
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);  // transparent ground at the corners
  EXPECT_EQ(qAlpha(icon.pixel(63, 63)), 0);
  const QColor centre_left(icon.pixel(20, 30));
  const QColor centre_right(icon.pixel(43, 30));
  EXPECT_NE(centre_left, centre_right);  // blue and yellow triangles

  for (QPushButton* button : {form.PlayBitBtn, form.CloseBitBtn}) {
    SCOPED_TRACE(Utf8(button->objectName()));
    EXPECT_EQ(button->iconSize(), QSize(18, 18));
    const QImage normal = button->icon().pixmap(18, 18, QIcon::Normal).toImage();
    const QImage greyed = button->icon().pixmap(18, 18, QIcon::Disabled).toImage();
    ASSERT_EQ(normal.size(), QSize(18, 18));
    ASSERT_EQ(greyed.size(), QSize(18, 18));
    EXPECT_NE(normal, greyed);
    // The olive ground is transparent; the mark in the middle is not.
    EXPECT_EQ(qAlpha(normal.pixel(0, 17)), 0);
    EXPECT_EQ(qAlpha(greyed.pixel(0, 17)), 0);
    EXPECT_EQ(qAlpha(normal.pixel(0, 0)), 0);
    int opaque = 0;
    for (int y = 0; y < 18; ++y) {
      for (int x = 0; x < 18; ++x) {
        if (qAlpha(normal.pixel(x, y)) == 255)
          ++opaque;
        if (qAlpha(greyed.pixel(x, y)) == 255) {
          const QColor c(greyed.pixel(x, y));
          EXPECT_EQ(c.red(), c.green());  // grey or white only
          EXPECT_EQ(c.green(), c.blue());
        }
      }
    }
    EXPECT_GT(opaque, 20);
  }
  // A green check and a red cross.
  const QImage play = form.PlayBitBtn->icon().pixmap(18, 18).toImage();
  const QImage close = form.CloseBitBtn->icon().pixmap(18, 18).toImage();
  EXPECT_GT(QColor(play.pixel(7, 12)).green(), 100);
  EXPECT_EQ(QColor(play.pixel(7, 12)).red(), 0);
  EXPECT_GT(QColor(close.pixel(9, 9)).red(), 100);
  EXPECT_EQ(QColor(close.pixel(9, 9)).green(), 0);
}

// The window's font, and every caption fitting its control with it: the installed "MS Sans
// Serif" and the font that stands in where it is missing.
class WindowFontTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    saved_ = QApplication::font();
    QApplication::setFont(GetParam() ? WindowFont() : WindowFont(QString()));
  }
  void TearDown() override { QApplication::setFont(saved_); }

  TWorkFolder folder_;
  QFont saved_;
};

TEST_P(WindowFontTest, EveryCaptionFitsItsControl) {
  TMainForm form;
  const QFont font = form.font();
  if (GetParam() && QFile::exists(QString::fromUtf8(kMsSansSerifFile))) {
    EXPECT_EQ(font.family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(font.pixelSize(), 13);
  } else {
    EXPECT_EQ(font.pixelSize(), 11);
  }
  const QFontMetrics metrics(font);
  EXPECT_LE(metrics.height(), 15);
  for (QWidget* control : std::vector<QWidget*>{form.ModeRadioGroup, form.Memo1, form.PlayBitBtn,
                                                form.CloseBitBtn, form.ModeItem(0)})
    EXPECT_EQ(control->font(), font) << Utf8(control->objectName());

  for (int i = 0; i < 3; ++i) {
    const QRadioButton* item = form.ModeItem(i);
    EXPECT_LE(item->sizeHint().width(), item->width()) << Utf8(item->text());
    EXPECT_LE(item->sizeHint().height(), item->height()) << Utf8(item->text());
    EXPECT_LE(item->geometry().right(), form.ModeRadioGroup->contentsRect().right());
  }

  QStyleOptionGroupBox option;
  option.initFrom(form.ModeRadioGroup);
  option.text = form.ModeRadioGroup->title();
  option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  const QRect label = form.ModeRadioGroup->style()->subControlRect(
      QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, form.ModeRadioGroup);
  EXPECT_GE(label.width(), metrics.horizontalAdvance(form.ModeRadioGroup->title()));
  EXPECT_LT(label.right(), form.ModeRadioGroup->width() - 8);
  EXPECT_LT(label.bottom(), form.ModeItem(0)->geometry().top() + 2);

  for (const QPushButton* button : {form.PlayBitBtn, form.CloseBitBtn}) {
    // Glyph, 4 pixels, caption: all of it within the face of the button, inside its frame.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.features = QStyleOptionButton::AutoDefaultButton;
    if (button->isDefault())
      option.features |= QStyleOptionButton::DefaultButton;
    const QRect face =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const int content = button->iconSize().width() + 4 + metrics.horizontalAdvance(button->text());
    EXPECT_LE(content, face.width()) << Utf8(button->text());
    EXPECT_LE(button->iconSize().height(), face.height()) << Utf8(button->text());
    EXPECT_LE(metrics.height(), face.height()) << Utf8(button->text());
    EXPECT_LE(button->sizeHint().width(), button->width()) << Utf8(button->text());
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, WindowFontTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "MsSansSerif" : "StandIn");
                         });

// The share of the columns between the first and the last inked one that hold ink, for a word
// drawn in the font at the display's pixel ratio. Letters drawn at their size stand close
// together (0.80 to 0.86 for both fonts); the 13-pixel strike drawn at positions scaled by 1.5
// or 2 leaves a gap after every letter (0.59, 0.45). (Qt's drawing of that strike at a scale
// also leaks glyph memory, so the fault itself is not drawn here.)
double InkedColumnShare(const QFont& font, qreal pixel_ratio) {
  const QString word = QStringLiteral("Упорядочить");
  const QFontMetrics metrics(font);
  QImage image(
      (QSizeF(metrics.horizontalAdvance(word) + 8, metrics.height() + 4) * pixel_ratio).toSize(),
      QImage::Format_RGB32);
  image.setDevicePixelRatio(pixel_ratio);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(4, 2 + metrics.ascent()), word);
  }
  int first = -1;
  int last = -1;
  int inked = 0;
  for (int x = 0; x < image.width(); ++x) {
    bool ink = false;
    for (int y = 0; y < image.height() && !ink; ++y)
      ink = qGray(image.pixel(x, y)) < 128;
    if (ink) {
      first = first < 0 ? x : first;
      last = x;
      ++inked;
    }
  }
  return last > first ? double(inked) / (last - first + 1) : 0;
}

// On a scaled display (QT_SCALE_FACTOR; ctest runs this case at 1, 1.5 and 2) the window's font,
// which its boxes share, is one that Qt draws at the scaled size: the bitmap strike only where it
// fits.
TEST(ScaledDisplayTest, WindowFontIsDrawnAtTheDisplaysScale) {
  const qreal ratio = qApp->devicePixelRatio();
  const QFont font = QApplication::font();
  EXPECT_GE(InkedColumnShare(font, ratio), 0.75) << Utf8(font.family()) << " at " << ratio;
  if (!QFile::exists(QString::fromUtf8(kMsSansSerifFile)))
    return;
  EXPECT_EQ(font.family() == QStringLiteral("MS Sans Serif"), ratio == 1) << ratio;
}

}  // namespace
}  // namespace ern::test
