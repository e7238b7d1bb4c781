// Discovery of the exchange folders of the working directory and the register of valid ones.
#pragma once

#include <cstdint>
#include <string>

#include "exchanges/main_state.h"
#include "exchanges/run_log.h"

namespace ern {

// The value of a decimal or hexadecimal ("$", "x", "X", "0x", "0X") text after leading spaces;
// 0 for any text that is not such a number.
std::int32_t ParseNumber(const std::string& text);

// Empties and refills the register from the folders of the working directory, logging each
// registered exchange, each rejected passport and the count. An IoError while a passport is read
// propagates, and so does a listing of the working directory that fails (IoError with the
// folder's full path); the register keeps what was added before it.
void FindExchanges(TMainState& state, TRunLog& log);

// Loads the passport of one folder into Pasport and validates it; logs a rejection.
bool LoadPasport(const std::string& folder, TRunLog& log);

// Appends a copy of Pasport to the register and logs the exchange's line.
void AddExchange(TMainState& state, TRunLog& log);

}  // namespace ern
