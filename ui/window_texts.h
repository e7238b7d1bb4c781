// Every text of the main window and of its two boxes, in one place. Windows-1251, as every text of
// the system; a face shows them through cp1251::ToShownUtf16.
#pragma once

#include <array>
#include <string_view>

#include "files/texts.h"

namespace ern::ui {

// The application title: the caption of the main window, the program's name in the taskbar and
// the caption of the error box.
inline constexpr std::string_view kTitle = "ЭРН - Обработка отчетов ВЕЛТ"_w;

// The caption of ModeRadioGroup and its items; the index of the checked item is the sort mode.
inline constexpr std::string_view kModeGroupCaption = " Упорядочить разговоры в отчетах "_w;
inline constexpr std::array<std::string_view, 3> kModeItems = {
    " по наименованию пункта установки АТС "_w,  // 0: by exchange
    " по дате разговора "_w,                     // 1: by call date
    " по обоим параметрам "_w,                   // 2: by both
};

// The captions of PlayBitBtn and CloseBitBtn.
inline constexpr std::string_view kPlayCaption = " Обработка "_w;
inline constexpr std::string_view kCloseCaption = " Выход "_w;

// The completion box; the error box takes kTitle as its caption and the error's text.
inline constexpr std::string_view kDoneText = "Выполнено"_w;
inline constexpr std::string_view kDoneCaption = "ЭРН"_w;

}  // namespace ern::ui
