// How a TPasport shows in a failed expectation.
#pragma once

#include <ostream>

#include "exchanges/pasport.h"

namespace ern {

inline void PrintTo(const TPasport& p, std::ostream* os) {
  *os << "{Site=\"" << p.Site << "\", Cell=\"" << p.Cell << "\", Number1=\"" << p.Number1
      << "\", Number2=\"" << p.Number2 << "\"}";
}

}  // namespace ern
