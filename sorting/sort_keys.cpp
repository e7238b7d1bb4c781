#include "sorting/sort_keys.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "files/texts.h"

namespace ern {

namespace {

// Column 23, counted from 0.
constexpr std::size_t kNumberColumn = 22;
constexpr std::size_t kNumberWidth = 5;
constexpr std::size_t kDateWidth = 10;

// Every line is tried against up to 202 numbers, so the cheap test comes first: does the number
// stand at column 23 at all? A number of five characters, as the passports write them, is
// compared with the five characters there at once, packed into the low 40 bits of a word.
std::uint64_t Pack(const char* bytes) {
  std::uint32_t head = 0;
  std::memcpy(&head, bytes, sizeof head);
  return head | static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[4])) << 32;
}

// Marks that no packed value equals: a line too short for column 27; a number of another
// length than five (tested by its text); an empty number (never matches).
constexpr std::uint64_t kNoFive = ~std::uint64_t{0};
constexpr std::uint64_t kOtherLength = std::uint64_t{1} << 63;
constexpr std::uint64_t kEmpty = std::uint64_t{1} << 62;

std::uint64_t FiveAtNumberColumn(std::string_view line) {
  return line.size() >= kNumberColumn + kNumberWidth ? Pack(line.data() + kNumberColumn) : kNoFive;
}

std::uint64_t Packed(const std::string& number) {
  if (number.empty())
    return kEmpty;
  return number.size() == kNumberWidth ? Pack(number.data()) : kOtherLength;
}

// Only the first occurrence counts: a number that also stands earlier does not match, however
// often it follows at column 23. An earlier occurrence begins before column 23 and so lies
// within the part of the line up to the last character but one of the number at column 23.
bool NoEarlierOccurrence(std::string_view line, const std::string& number) {
  return line.substr(0, kNumberColumn + number.size() - 1).find(number) == std::string_view::npos;
}

// A number of another length than five, by its text.
bool OtherLengthFirstHere(std::string_view line, const std::string& number) {
  return line.size() >= kNumberColumn + number.size() &&
         line.compare(kNumberColumn, number.size(), number) == 0 &&
         NoEarlierOccurrence(line, number);
}

// Whether the first occurrence of number in the line begins at column 23.
bool FirstOccurrenceHere(std::string_view line, std::uint64_t five, const std::string& number) {
  const std::uint64_t packed = Packed(number);
  if (packed == five)
    return NoEarlierOccurrence(line, number);
  return packed == kOtherLength && OtherLengthFirstHere(line, number);
}

void AppendFallback(std::string_view line, std::string* key) {
  key->append("АТС "_w);
  if (line.size() > kNumberColumn)
    key->append(line.substr(kNumberColumn, kNumberWidth));
}

int RegisteredCount(const TMainState& state) {
  return std::clamp(state.ExchangeCount, 0, TMainState::kMaxExchanges);
}

}  // namespace

std::string ExchangeKey(const TMainState& state, std::string_view line) {
  const std::uint64_t five = FiveAtNumberColumn(line);
  const int count = RegisteredCount(state);
  for (int i = 0; i < count; ++i) {
    const TPasport& exchange = state.Exchanges[static_cast<std::size_t>(i)];
    if (FirstOccurrenceHere(line, five, exchange.Number1) ||
        FirstOccurrenceHere(line, five, exchange.Number2)) {
      return exchange.Site;
    }
  }
  std::string key;
  AppendFallback(line, &key);
  return key;
}

std::string DateKey(std::string_view line) {
  return std::string(line.substr(0, kDateWidth));
}

namespace {

std::string PartOf(TKeyPart part, const TMainState& state, std::string_view line) {
  return part == TKeyPart::Exchange ? ExchangeKey(state, line) : DateKey(line);
}

}  // namespace

std::string SortKey(const TMainState& state, std::string_view line) {
  const TKeyParts& parts = SortModeOf(state.SortMode).Key;
  std::string key = PartOf(parts.First, state, line);
  if (parts.Second) {
    // Built in place: one allocation where the key is too long for the string itself.
    const std::string second = PartOf(*parts.Second, state, line);
    key.reserve(key.size() + 1 + second.size());
    key += ' ';
    key += second;
  }
  return key;
}

TKeySearch::TKeySearch(const TMainState& state)
    : state_(state), parts_(SortModeOf(state.SortMode).Key) {
  const int count = RegisteredCount(state);
  numbers_.reserve(2 * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const TPasport& exchange = state.Exchanges[static_cast<std::size_t>(i)];
    numbers_.push_back(Packed(exchange.Number1));
    numbers_.push_back(Packed(exchange.Number2));
  }
  // The numbers a line may match, in register order: those equal to its five characters and
  // those of another length.
  std::vector<std::uint64_t> fives;
  for (std::size_t j = 0; j < numbers_.size(); ++j) {
    if (numbers_[j] == kOtherLength)
      others_.push_back(static_cast<std::uint32_t>(j));
    else if (numbers_[j] != kEmpty &&
             std::find(fives.begin(), fives.end(), numbers_[j]) == fives.end())
      fives.push_back(numbers_[j]);
  }
  // At most half the places taken, so that a look-up ends after a place or two.
  std::size_t size = 4;
  while (size < 2 * fives.size())
    size *= 2;
  places_.assign(size, TPlace{kEmpty, 0});
  shift_ = 64 - std::countr_zero(size);
  for (const std::uint64_t five : fives) {
    std::vector<std::uint32_t> list;
    for (std::size_t j = 0; j < numbers_.size(); ++j) {
      if (numbers_[j] == five || numbers_[j] == kOtherLength)
        list.push_back(static_cast<std::uint32_t>(j));
    }
    std::size_t at = PlaceOf(five);
    while (places_[at].Five != kEmpty)
      at = (at + 1) & (places_.size() - 1);
    places_[at] = TPlace{five, static_cast<std::uint32_t>(lists_.size())};
    lists_.push_back(std::move(list));
  }
}

std::size_t TKeySearch::PlaceOf(std::uint64_t five) const {
  return static_cast<std::size_t>((five * 0x9E3779B97F4A7C15u) >> shift_);
}

const std::vector<std::uint32_t>& TKeySearch::CandidatesOf(std::uint64_t five) const {
  for (std::size_t at = PlaceOf(five);; at = (at + 1) & (places_.size() - 1)) {
    if (places_[at].Five == five)
      return lists_[places_[at].List];
    if (places_[at].Five == kEmpty)
      return others_;
  }
}

void TKeySearch::ExchangeKeyInto(std::string_view line, std::string* key) const {
  const std::uint64_t five = FiveAtNumberColumn(line);
  for (const std::uint32_t j : CandidatesOf(five)) {
    const TPasport& exchange = state_.Exchanges[j / 2];
    const std::string& number = j % 2 == 0 ? exchange.Number1 : exchange.Number2;
    if (numbers_[j] == five ? NoEarlierOccurrence(line, number)
                            : OtherLengthFirstHere(line, number)) {
      key->append(exchange.Site);
      return;
    }
  }
  AppendFallback(line, key);
}

// Inline: called twice a line in the sort by both.
inline void TKeySearch::PartInto(TKeyPart part, std::string_view line, std::string* key) const {
  if (part == TKeyPart::Exchange)
    ExchangeKeyInto(line, key);
  else
    key->append(line.substr(0, kDateWidth));
}

void TKeySearch::SortKeyInto(std::string_view line, std::string* key) const {
  key->clear();
  PartInto(parts_.First, line, key);
  if (parts_.Second) {
    key->push_back(' ');
    PartInto(*parts_.Second, line, key);
  }
}

}  // namespace ern
