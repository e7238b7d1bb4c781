// The sort modes, one row each: its SortMode value, the word that names it on ern-batch's command
// line, the text of its item in the window's mode group, and the parts its key is made of. Every
// list of the modes (the keys, the items of both faces, ern-batch's options and usage, the
// watcher, the fuzzer, the tests) is read from here; a new mode is a new row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "files/texts.h"

namespace ern {

// What a key is made of (sort_keys.h): the exchange's key or the call date's.
enum class TKeyPart : std::uint8_t { Exchange, Date };

// A key's parts in order; the second, where there is one, follows the first after one space.
struct TKeyParts {
  constexpr TKeyParts(TKeyPart only) : First(only) {}  // NOLINT(google-explicit-constructor)
  constexpr TKeyParts(TKeyPart first, TKeyPart second) : First(first), Second(second) {}
  TKeyPart First;
  std::optional<TKeyPart> Second;
};

struct TSortModeRow {
  std::int32_t Value = 0;     // SortMode; the index of the row and of its item in the mode group
  std::string_view Word;      // ern-batch --mode WORD
  std::string_view ItemText;  // the item of ModeRadioGroup (Windows-1251)
  TKeyParts Key = TKeyPart::Exchange;
};

inline constexpr std::array kSortModes = {
    TSortModeRow{.Value = 0,
                 .Word = "exchange",
                 .ItemText = " по наименованию пункта установки АТС "_w,
                 .Key = {TKeyPart::Exchange}},
    TSortModeRow{
        .Value = 1, .Word = "date", .ItemText = " по дате разговора "_w, .Key = {TKeyPart::Date}},
    TSortModeRow{.Value = 2,
                 .Word = "both",
                 .ItemText = " по обоим параметрам "_w,
                 .Key = {TKeyPart::Exchange, TKeyPart::Date}},
};

inline constexpr std::int32_t kSortModeCount = static_cast<std::int32_t>(kSortModes.size());

// The mode whose item is checked when the window opens, and so the mode of ern-batch and of the
// watcher where none is given: by both.
inline constexpr std::int32_t kInitialSortMode = 2;
// A SortMode that names no row sorts as this one does: by both.
inline constexpr std::int32_t kOtherValuesSortMode = 2;

// The row of a SortMode value.
constexpr const TSortModeRow& SortModeOf(std::int32_t value) {
  const bool named = value >= 0 && value < kSortModeCount;
  return kSortModes[static_cast<std::size_t>(named ? value : kOtherValuesSortMode)];
}

// The SortMode value of an ern-batch word, compared byte for byte; nullopt for a word no mode has.
constexpr std::optional<std::int32_t> SortModeNamed(std::string_view word) {
  for (const TSortModeRow& row : kSortModes) {
    if (row.Word == word)
      return row.Value;
  }
  return std::nullopt;
}

namespace sort_modes_detail {
consteval bool ValuesAreTheRowIndices() {
  for (std::size_t i = 0; i < kSortModes.size(); ++i) {
    if (kSortModes[i].Value != static_cast<std::int32_t>(i))
      return false;
  }
  return true;
}
}  // namespace sort_modes_detail

static_assert(
    sort_modes_detail::ValuesAreTheRowIndices(),
    "SortMode is the index of the checked item: the rows stand in the order of their values");
static_assert(kInitialSortMode < kSortModeCount && kOtherValuesSortMode < kSortModeCount);

}  // namespace ern
