// The sort key of a record line: the base name of the output file that receives it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sorting/main_state.h"

namespace ern {

// A record line: at least 27 characters, with "." at columns 3 and 6.
inline bool IsRecordLine(std::string_view line) {
  return line.size() >= 27 && line[2] == '.' && line[5] == '.';
}

// The keys as the rules word them, one line at a time. The run does not use these: it uses
// TKeySearch below, which gives the same keys faster; these stay as its reference for the tests,
// the benchmarks and the fuzz model, written as plainly as the rules.
//
// The Site of the first exchange whose Number1 or Number2 first occurs at column 23, else
// "АТС " and columns 23 to 27.
std::string ExchangeKey(const TMainState& state, std::string_view line);
// Columns 1 to 10.
std::string DateKey(std::string_view line);
// The key for state.SortMode: the parts of its row of kSortModes (SortModeOf), joined by one
// space.
std::string SortKey(const TMainState& state, std::string_view line);

// SortKey for the many lines of one run, which changes neither the register nor SortMode (the
// state must not change while a TKeySearch of it is in use): the five characters at column 23
// find, in one look-up, the few numbers of the register that a line can match, in register
// order, and the key is written into a string whose memory serves from line to line. Gives
// exactly the keys of SortKey.
class TKeySearch {
 public:
  explicit TKeySearch(const TMainState& state);
  void SortKeyInto(std::string_view line, std::string* key) const;

 private:
  void ExchangeKeyInto(std::string_view line, std::string* key) const;
  void PartInto(TKeyPart part, std::string_view line, std::string* key) const;

  const TMainState& state_;
  TKeyParts parts_;
  // Number1 and Number2 of each exchange in register order, each packed where it has five
  // characters, else a mark that sends the test to the text itself.
  std::vector<std::uint64_t> numbers_;
  // The places in numbers_ a line with those five characters at column 23 may match: that
  // value's and those of another length, in order; others_ for five characters that no number
  // has.
  const std::vector<std::uint32_t>& CandidatesOf(std::uint64_t five) const;
  std::size_t PlaceOf(std::uint64_t five) const;
  // Each packed value of five characters with its list in lists_, by open addressing (a free
  // place holds a value no five characters pack to).
  struct TPlace {
    std::uint64_t Five;
    std::uint32_t List;
  };
  std::vector<TPlace> places_;
  int shift_ = 62;
  std::vector<std::vector<std::uint32_t>> lists_;
  std::vector<std::uint32_t> others_;  // the places of the numbers of another length
};

}  // namespace ern
