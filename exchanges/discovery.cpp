#include "exchanges/discovery.h"

#include <string>
#include <string_view>

#include "exchanges/parse_number.h"
#include "exchanges/pasport.h"
#include "files/folders.h"
#include "files/io_error.h"
#include "files/texts.h"

namespace ern {

namespace {

bool InFiveDigits(std::int32_t n) {
  return n >= 10000 && n <= 99999;
}

}  // namespace

void FindExchanges(TExchangeRegister& state, TRunLog& log) {
  state.ExchangeCount = 0;
  {
    // An IoError from a passport leaves through here; the listing's destructor ends it.
    ListFolder listing;
    TFolderEntry entry;
    WinError code = listing.Start("*.*"_w, attr::kFolder, &entry);
    while (!code) {
      if ((entry.Attributes & attr::kFolder) != 0 && LoadPasport(entry.Name, log)) {
        AddExchange(state, log);
      }
      // All 101 entries filled: the remaining folders are not read.
      if (state.ExchangeCount >= TExchangeRegister::kMaxExchanges)
        break;
      code = listing.Next(&entry);
    }
    listing.End();
    // A working folder that cannot be listed is no folder without exchanges: every line would
    // go to the fallback key instead of its exchange.
    if (code && !ListFolder::IsEnd(code))
      throw IoError(code, WorkingFolderPath());
  }
  if (state.ExchangeCount == 0) {
    log.Append("АТС не найдены"_w);
  } else {
    log.Append(std::string("Найдено АТС: "_w) + std::to_string(state.ExchangeCount));
  }
}

namespace {

// A folder that bears the passport's name is no passport (its open is refused as access denied).
bool IsFolder(const std::string& path) {
  std::uint32_t attributes = 0;
  return ActivePlatform().Attributes(path, &attributes) == winerr::kSuccess &&
         (attributes & attr::kFolder) != 0;
}

}  // namespace

bool LoadPasport(const std::string& folder, TRunLog& log) {
  Pasport = TPasport{};
  const std::string path = folder + "\\pasport.dat";
  // The folder name stands on the first line of the message, the reason on the second.
  const std::string prefix = std::string("Файл паспорта АТС "_w) + folder + ":\n";

  std::int32_t open_error = 0;
  if (!ReadPasport(path, PasportKeys, 3, &open_error)) {
    // A folder without a passport is no exchange, and says nothing. A passport that is there but
    // cannot be opened (no right to read it, too many open files, a lock, a device error) would
    // send its exchange's lines to the fallback key without a word: the log names it.
    if (open_error != IoCode(winerr::kFileNotFound) &&
        open_error != IoCode(winerr::kPathNotFound) && !IsFolder(path))
      log.Append(std::string("Файл паспорта АТС "_w) + path + std::string(" не открыт: "_w) +
                 IoMessage(open_error));
    return false;
  }

  const auto reject = [&](std::string_view message) {
    log.Append(prefix + std::string(message));
    return false;
  };

  if (Pasport.Site.empty())
    return reject("Не задано наименование пункта установки"_w);

  const std::int32_t capacity = ParseNumber(Pasport.Cell);
  if (capacity != 50 && capacity != 100 && capacity != 150 && capacity != 200) {
    return reject("Недопустимая емкость АТС"_w);
  }
  // From here on the register knows the capacity by its code "0".."3".
  Pasport.Cell = std::to_string(capacity / 50 - 1);

  if (!InFiveDigits(ParseNumber(Pasport.Number1))) {
    return reject("Недопустимая нумерация первой сотни"_w);
  }

  // Only the two larger capacities have a second hundred; the smaller ones must not name one.
  const std::int32_t second = ParseNumber(Pasport.Number2);
  const bool large = capacity >= 150;
  if (!(large ? InFiveDigits(second) : second == 0)) {
    return reject("Недопустимая нумерация второй сотни"_w);
  }
  return true;
}

void AddExchange(TExchangeRegister& state, TRunLog& log) {
  // at(): a register already full is a fault of the caller, not a write past the array.
  TPasport& entry = state.Exchanges.at(static_cast<std::size_t>(state.ExchangeCount));
  entry = Pasport;
  ++state.ExchangeCount;

  std::string line = entry.Site + " : " + entry.Number1;
  if (entry.Cell > "1") {
    line += ", " + entry.Number2;
  } else {
    entry.Number2 = "\"НЕТ\""_w;
  }
  log.Append(line);
}

}  // namespace ern
