// Discovery of the exchange folders of the working directory and the register of valid ones.
#pragma once

#include <string>

#include "exchanges/exchange_register.h"
#include "files/run_log.h"

namespace ern {

// Empties and refills the register from the folders of the working directory, logging each
// registered exchange, each rejected passport and the count. An IoError while a passport is read
// propagates, and so does a listing of the working directory that fails (IoError with the
// folder's full path); the register keeps what was added before it.
void FindExchanges(TExchangeRegister& state, TRunLog& log);

// Loads the passport of one folder into Pasport and validates it; logs a rejection.
bool LoadPasport(const std::string& folder, TRunLog& log);

// Appends a copy of Pasport to the register and logs the exchange's line.
void AddExchange(TExchangeRegister& state, TRunLog& log);

}  // namespace ern
