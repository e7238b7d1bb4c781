#include "win32/window_font.h"

#include "ui/window_layout.h"
#include "win32/wide_text.h"

namespace ern::win32 {

namespace {

TOwnedFont CreateFace(const wchar_t* face, int dpi) {
  return TOwnedFont(CreateFontW(-CharacterHeight(dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face));
}

TEXTMETRICW Metrics(HFONT font) {
  TEXTMETRICW metrics{};
  const TWindowDc screen;
  const TSelection in_font(screen.get(), font);
  GetTextMetricsW(screen.get(), &metrics);
  return metrics;
}

// A bitmap font is drawn at the height of one of its strikes; GDI gives the nearest one, which
// may be smaller or larger than asked.
bool FitsExactly(HFONT font, int dpi) {
  const TEXTMETRICW metrics = Metrics(font);
  const bool outline = (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) != 0;
  return outline || metrics.tmHeight - metrics.tmInternalLeading == CharacterHeight(dpi);
}

}  // namespace

int CharacterHeight(int dpi) {
  return MulDiv(ui::kFontPoints, dpi, 72);
}

TOwnedFont CreateWindowFont(int dpi) {
  if (TOwnedFont bitmap = CreateFace(WideText(ui::kFontFamily).c_str(), dpi)) {
    if (FitsExactly(bitmap.get(), dpi))
      return bitmap;
  }
  return CreateFace(L"Microsoft Sans Serif", dpi);
}

int LineHeight(HFONT font) {
  return static_cast<int>(Metrics(font).tmHeight);
}

}  // namespace ern::win32
