// Every text of the main window and of its two boxes, in one place. Windows-1251, as every text of
// the system; a face shows them through cp1251::ToShownUtf16.
#pragma once

#include <cstddef>
#include <string_view>

#include "files/texts.h"
#include "sorting/sort_modes.h"

namespace ern::ui {

// The application title: the caption of the main window, the program's name in the taskbar and
// the caption of the error box.
inline constexpr std::string_view kTitle = "ЭРН - Обработка отчетов ВЕЛТ"_w;

// The caption of ModeRadioGroup, and the text of its item index: the sort mode of that index
// (sorting/sort_modes.h), where the texts of the modes stand beside the rest of each mode.
inline constexpr std::string_view kModeGroupCaption = " Упорядочить разговоры в отчетах "_w;
constexpr std::string_view ModeItemText(int index) {
  return kSortModes.at(static_cast<std::size_t>(index)).ItemText;
}

// The captions of PlayBitBtn and CloseBitBtn.
inline constexpr std::string_view kPlayCaption = " Обработка "_w;
inline constexpr std::string_view kCloseCaption = " Выход "_w;

// The completion box; the error box takes kTitle as its caption and the error's text.
inline constexpr std::string_view kDoneText = "Выполнено"_w;
inline constexpr std::string_view kDoneCaption = "ЭРН"_w;

}  // namespace ern::ui
