// The window as built: its frame, the controls at their places with their texts and font, the
// glyphs, the icon and the version, the layout at 144 dots per inch, and the tab order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/win32/win32_support.h"
#include "win32/layout.h"
#include "win32/owned.h"
#include "win32/resource_ids.h"
#include "win32/window_font.h"

namespace ern::test {
namespace {

using win32::TMainWindow;

class WindowTest : public testing::Test {
 protected:
  TWorkFolder folder_;
};

RECT ClientRectOf(HWND control) {
  RECT box{};
  GetWindowRect(control, &box);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&box), 2);
  return box;
}

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

std::wstring FaceOf(HFONT font) {
  const win32::TWindowDc screen;
  const win32::TSelection in_font(screen.get(), font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(screen.get(), LF_FACESIZE, face);
  return face;
}

TEXTMETRICW MetricsOf(HFONT font) {
  const win32::TWindowDc screen;
  const win32::TSelection in_font(screen.get(), font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen.get(), &metrics);
  return metrics;
}

TEST_F(WindowTest, ClientAreaIsFixedAt297By177WithSystemMenuAndCloseBoxOnlyAndCentredWhenShown) {
  TMainWindow form;
  ASSERT_EQ(form.Dpi(), 96) << "the tests lay out for 96 dots per inch";
  RECT client{};
  GetClientRect(form.Handle(), &client);
  EXPECT_EQ(Describe(client), "0,0 297x177");
  const LONG style = GetWindowLongW(form.Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(TextOf(form.Handle()), "ЭРН - Обработка отчетов ВЕЛТ");
  EXPECT_FALSE(IsWindowVisible(form.Handle()));

  form.Show();
  EXPECT_TRUE(IsWindowVisible(form.Handle()));
  GetClientRect(form.Handle(), &client);
  EXPECT_EQ(Describe(client), "0,0 297x177");
  RECT outer{};
  GetWindowRect(form.Handle(), &outer);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_LE(std::abs((outer.left + outer.right) - (work.left + work.right)), 1) << Describe(outer);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - (work.top + work.bottom)), 1) << Describe(outer);
}

TEST_F(WindowTest, ControlsStandWhereTheLayoutPutsThemWithTheirTextsAndTheWindowsFont) {
  TMainWindow form;
  const struct {
    HWND control;
    const char* name;
    const wchar_t* window_class;
    const char* box;
    const char* text;
  } controls[] = {
      {form.Bevel1, "Bevel1", L"Static", "0,0 297x177", ""},
      {form.ModeRadioGroup, "ModeRadioGroup", L"Button", "8,8 281x73",
       " Упорядочить разговоры в отчетах "},
      {form.ModeItems[0], "item 0", L"Button", "16,22 271x18",
       " по наименованию пункта установки АТС "},
      {form.ModeItems[1], "item 1", L"Button", "16,40 271x18", " по дате разговора "},
      {form.ModeItems[2], "item 2", L"Button", "16,58 271x18", " по обоим параметрам "},
      {form.Memo1, "Memo1", L"TMemo", "8,88 281x49", nullptr},
      {form.PlayBitBtn, "PlayBitBtn", L"Button", "8,144 137x25", " Обработка "},
      {form.CloseBitBtn, "CloseBitBtn", L"Button", "152,144 137x25", " Выход "},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.control, nullptr);
    EXPECT_EQ(GetParent(c.control), form.Handle());
    wchar_t name[32] = {};
    GetClassNameW(c.control, name, 32);
    EXPECT_EQ(_wcsicmp(name, c.window_class), 0) << Utf8(name);
    EXPECT_EQ(Describe(ClientRectOf(c.control)), c.box);
    if (c.text != nullptr) {
      EXPECT_EQ(TextOf(c.control), c.text);
    }
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(c.control, WM_GETFONT, 0, 0)), form.Font());
  }
  // The Wine prefix of the tests has Windows' Cyrillic "MS Sans Serif" (sserifer.fon): its 8-point
  // strike at 96 dots per inch, 11 pixels and 2 of internal leading.
  EXPECT_EQ(Utf8(FaceOf(form.Font())), "MS Sans Serif");
  const TEXTMETRICW metrics = MetricsOf(form.Font());
  EXPECT_EQ(metrics.tmHeight, 13);
  EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 11);
  EXPECT_EQ(metrics.tmWeight, FW_NORMAL);
  EXPECT_FALSE(metrics.tmItalic);
}

TEST_F(WindowTest, ControlsHaveTheirKindsAndSettings) {
  TMainWindow form;
  const auto style = [](HWND w) { return static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)); };
  const auto ex_style = [](HWND w) { return static_cast<DWORD>(GetWindowLongW(w, GWL_EXSTYLE)); };
  // The bevel: a one-pixel sunken edge that takes neither focus nor clicks.
  EXPECT_TRUE(ex_style(form.Bevel1) & WS_EX_STATICEDGE);
  EXPECT_FALSE(style(form.Bevel1) & WS_TABSTOP);
  EXPECT_FALSE(IsWindowEnabled(form.Bevel1));
  // The group and its items, item 2 checked and the group's tab stop.
  EXPECT_EQ(style(form.ModeRadioGroup) & BS_TYPEMASK, static_cast<DWORD>(BS_GROUPBOX));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    HWND item = form.ModeItems[static_cast<std::size_t>(i)];
    EXPECT_EQ(style(item) & BS_TYPEMASK, static_cast<DWORD>(BS_AUTORADIOBUTTON));
    EXPECT_EQ(SendMessageW(item, BM_GETCHECK, 0, 0), i == 2 ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ((style(item) & WS_TABSTOP) != 0, i == 2);
  }
  EXPECT_EQ(form.SelectedModeItem(), 2);
  // The log: a sunken box with a vertical scroll bar and no horizontal one (long lines wrap), a
  // tab stop; the text box's own tests show the rest.
  EXPECT_TRUE(style(form.Memo1) & WS_VSCROLL);
  EXPECT_FALSE(style(form.Memo1) & WS_HSCROLL);
  EXPECT_TRUE(style(form.Memo1) & WS_TABSTOP);
  EXPECT_TRUE(ex_style(form.Memo1) & WS_EX_CLIENTEDGE);
  // Two owner-drawn buttons that take the focus.
  for (HWND button : {form.PlayBitBtn, form.CloseBitBtn}) {
    EXPECT_EQ(style(button) & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_TRUE(style(button) & WS_TABSTOP);
  }
}

TEST_F(WindowTest, OpensReadyWithTheDiscoveryInTheLog) {
  WriteOneExchange();
  WriteLines("Озерная/pasport.dat", {"Site=Озерная", "Cell=120", "Number1=31601"});
  TMainWindow form;
  EXPECT_EQ(Controls(form), kReady);
  EXPECT_EQ(form.State().ExchangeCount, 1);
  const std::string log = TextOf(form.Memo1);
  // The order of the folders is the listing's; the rejected passport's lone line feed is a line
  // break in the box.
  EXPECT_NE(log.find("Северная : 31150\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Файл паспорта АТС Озерная:\r\nНедопустимая емкость АТС"), std::string::npos)
      << log;
  EXPECT_TRUE(log.ends_with("\r\nНайдено АТС: 1")) << log;
  EXPECT_EQ(Entries("ОТЧЕТЫ"), (std::vector<std::string>{"Новые", "Старые"}));
}

TEST_F(WindowTest, TabGoesGroupLogProcessingExitAndRound) {
  TMainWindow form;
  form.Show();
  EXPECT_EQ(GetFocus(), form.ModeItems[2]);
  for (HWND next : {form.Memo1, form.PlayBitBtn, form.CloseBitBtn, form.ModeItems[2]}) {
    PressKey(form.Handle(), VK_TAB);
    EXPECT_EQ(GetFocus(), next) << TextOf(next);
  }
  // Backwards from the group to the exit button, and on to the processing button.
  PressKey(form.Handle(), VK_TAB, true);
  EXPECT_EQ(GetFocus(), form.CloseBitBtn);
  PressKey(form.Handle(), VK_TAB, true);
  EXPECT_EQ(GetFocus(), form.PlayBitBtn);
  // Tabbing into the log selects nothing of it, and Tab in the log types no tab.
  PressKey(form.Handle(), VK_TAB, true);
  EXPECT_EQ(GetFocus(), form.Memo1);
  DWORD from = 1, to = 1;
  SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
               reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, to);
  EXPECT_EQ(TextOf(form.Memo1).find('\t'), std::string::npos);
}

// Draws a button as the window does into a bitmap of its size; the pixels, top to bottom.
std::vector<COLORREF> Drawn(const TMainWindow& form, HWND button) {
  RECT box{};
  GetClientRect(button, &box);
  return DrawnPixels(box.right, box.bottom, [&](HDC dc) {
    const win32::TSelection in_font(dc, form.Font());
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = IsWindowEnabled(button) ? 0 : ODS_DISABLED;
    item.hwndItem = button;
    item.hDC = dc;
    item.rcItem = box;
    SendMessageW(form.Handle(), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  });
}

bool Saturated(COLORREF c) {
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  return std::max({r, g, b}) - std::min({r, g, b}) > 100;
}

TEST_F(WindowTest, ButtonsDrawTheirGlyphLeftOfTheCaptionTheGreyedOneWhileDisabled) {
  TMainWindow form;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (HWND button : {form.PlayBitBtn, form.CloseBitBtn}) {
    SCOPED_TRACE(TextOf(button));
    const std::vector<COLORREF> pixels = Drawn(form, button);
    // The glyph's coloured ink: its columns, and its ground drawn as the button's face.
    int first = 137, last = -1, olive = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const int x = static_cast<int>(i % 137);
      if (Saturated(pixels[i])) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
      if (pixels[i] == RGB(128, 128, 0))
        ++olive;
    }
    EXPECT_EQ(olive, 0);
    ASSERT_GE(last, first);
    EXPECT_LE(last - first + 1, 18);
    // Glyph (18), 4 pixels, caption: centred together on the button.
    const SIZE text = TextExtent(form.Font(), Wide(TextOf(button)));
    const int expected_left = (137 - (18 + 4 + text.cx)) / 2;
    EXPECT_GE(first, expected_left);
    EXPECT_LE(last, expected_left + 17);
    // The caption's dark ink starts right of the glyph and its 4 pixels.
    int text_left = 137;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const int x = static_cast<int>(i % 137), y = static_cast<int>(i / 137);
      if (y > 3 && y < 21 && x > last && x < 133 && pixels[i] == RGB(0, 0, 0))
        text_left = std::min(text_left, x);
    }
    EXPECT_GE(text_left, expected_left + 18 + 4);
    EXPECT_LE(text_left, expected_left + 18 + 4 + 6);  // the caption's leading space
    EXPECT_EQ(pixels[137 * 12 + 3], face);

    // Disabled: the greyed image, grey and white only, no colour left.
    EnableWindow(button, FALSE);
    int coloured = 0;
    for (const COLORREF c : Drawn(form, button))
      coloured += Saturated(c) ? 1 : 0;
    EXPECT_EQ(coloured, 0);
    EnableWindow(button, TRUE);
  }
}

TEST_F(WindowTest, TheButtonThatEnterPressesCarriesTheDefaultMark) {
  TMainWindow form;
  form.Show();
  const COLORREF mark = GetSysColor(COLOR_WINDOWFRAME);
  ASSERT_NE(mark, GetSysColor(COLOR_BTNHIGHLIGHT));
  // The processing button, unless the exit button has the focus.
  for (HWND focus : {form.ModeItems[2], form.Memo1, form.PlayBitBtn, form.CloseBitBtn}) {
    SetFocus(focus);
    const bool close = focus == form.CloseBitBtn;
    EXPECT_EQ(Drawn(form, form.PlayBitBtn)[0] == mark, !close) << TextOf(focus);
    EXPECT_EQ(Drawn(form, form.CloseBitBtn)[0] == mark, close) << TextOf(focus);
  }
}

TEST(ResourcesTest, IconGlyphsAndVersionAreResourcesOfTheProgram) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  const win32::TOwnedIcon icon(
      static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(ERN_ICON), IMAGE_ICON, 64, 64, 0)));
  ASSERT_TRUE(icon);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon.get(), &info));
  const win32::TOwnedBitmap color_bitmap(info.hbmColor);
  const win32::TOwnedBitmap mask_bitmap(info.hbmMask);
  BITMAP color{};
  GetObjectW(color_bitmap.get(), sizeof(color), &color);
  EXPECT_EQ(color.bmWidth, 64);
  EXPECT_EQ(color.bmHeight, 64);
  {
    // The ground at the corners is transparent (the mask's 1 bits), the diamond's middle is not.
    const win32::TOwnedDc dc(CreateCompatibleDC(nullptr));
    const win32::TSelection mask_in(dc.get(), mask_bitmap.get());
    EXPECT_EQ(GetPixel(dc.get(), 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc.get(), 63, 63), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc.get(), 20, 30), RGB(0, 0, 0));
  }

  for (int glyph : {ERN_PLAY_GLYPH, ERN_CLOSE_GLYPH}) {
    const win32::TOwnedBitmap bitmap(static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(glyph), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    ASSERT_TRUE(bitmap);
    BITMAP b{};
    GetObjectW(bitmap.get(), sizeof(b), &b);
    EXPECT_EQ(b.bmWidth, 36);
    EXPECT_EQ(b.bmHeight, 18);
    EXPECT_EQ(b.bmBitsPixel, 4);
    const win32::TOwnedDc glyph_dc(CreateCompatibleDC(nullptr));
    const win32::TSelection glyph_in(glyph_dc.get(), bitmap.get());
    EXPECT_EQ(GetPixel(glyph_dc.get(), 0, 17), RGB(128, 128, 0));  // the ground's olive
  }

  // The version resource carries the project's version and the program's name.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
  ASSERT_NE(found, nullptr);
  const auto* data = static_cast<const wchar_t*>(LockResource(LoadResource(module, found)));
  const std::wstring blob(data, SizeofResource(module, found) / sizeof(wchar_t));
  EXPECT_NE(blob.find(Wide(ERN_PROJECT_VERSION)), std::wstring::npos);
  EXPECT_NE(blob.find(L"ЭРН - Обработка отчетов ВЕЛТ"), std::wstring::npos);
  EXPECT_NE(blob.find(L"ern.exe"), std::wstring::npos);
}

TEST(LayoutTest, At144DotsPerInchEverythingGrowsByHalfAndTheFontStaysABitmapStrike) {
  using win32::Scaled;
  const ui::TPlace group = Scaled(ui::PlaceOf(ui::TControl::ModeRadioGroup), 144);
  EXPECT_EQ(group, (ui::TPlace{12, 12, 422, 110}));
  EXPECT_EQ(Scaled(ui::PlaceOf(ui::TControl::PlayBitBtn), 144), (ui::TPlace{12, 216, 206, 38}));
  EXPECT_EQ(Scaled(ui::kClientWidth, 144), 446);
  EXPECT_EQ(win32::CharacterHeight(96), 11);
  EXPECT_EQ(win32::CharacterHeight(144), 16);

  // "MS Sans Serif" has a strike of 16-pixel characters (20 with leading): it is taken.
  const win32::TOwnedFont font = win32::CreateWindowFont(144);
  const TEXTMETRICW metrics = MetricsOf(font.get());
  EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 16);
  EXPECT_EQ(Utf8(FaceOf(font.get())), "MS Sans Serif");
  // The items share the group's room below its caption.
  const int line = win32::LineHeight(font.get());
  for (int i = 0; i < 3; ++i) {
    const ui::TPlace item = win32::ModeItemPlace(group, line, i, 144);
    EXPECT_GE(item.Height, line) << i;
    EXPECT_LE(item.Top + item.Height, group.Top + group.Height) << i;
    EXPECT_GE(item.Top, group.Top + line) << i;
  }
  // At a resolution without a fitting strike, an outline font of that height.
  const win32::TOwnedFont odd = win32::CreateWindowFont(108);
  const TEXTMETRICW odd_metrics = MetricsOf(odd.get());
  EXPECT_EQ(odd_metrics.tmHeight - odd_metrics.tmInternalLeading, win32::CharacterHeight(108));
  EXPECT_NE(Utf8(FaceOf(odd.get())), "MS Sans Serif");
}

}  // namespace
}  // namespace ern::test
