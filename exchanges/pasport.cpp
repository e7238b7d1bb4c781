#include "exchanges/pasport.h"

#include <cstring>
#include <string_view>

#include "files/line_file.h"

namespace ern {

TPasport Pasport;

const TPasportKey PasportKeys[4] = {
    {"Site", &Pasport.Site},
    {"Cell", &Pasport.Cell},
    {"Number1", &Pasport.Number1},
    {"Number2", &Pasport.Number2},
};

namespace {

// A key occurs in a line when its bytes stand anywhere in it, in exactly this case; the value
// part is searched as well. An empty key occurs nowhere.
bool Occurs(std::string_view line, const char* key) {
  const std::string_view k(key);
  return !k.empty() && line.find(k) != std::string_view::npos;
}

}  // namespace

bool ReadPasport(const std::string& path, const TPasportKey* keys, std::uint16_t last_index,
                 std::int32_t* open_error) {
  // On an IoError below, the LineFile's destructor releases the file.
  LineFile file;
  // A passport that cannot be opened is an answer, not an error: the folder is no exchange.
  file.OpenRead(path, TFailure::Status);
  if (const std::int32_t code = IoStatus(); code != 0) {
    if (open_error != nullptr)
      *open_error = code;
    return false;
  }

  while (!file.AtEnd()) {
    const std::string line = file.ReadLine();
    const std::size_t equals = line.find('=');
    // No "=" at all, or "=" in the first column: not a key=value line.
    if (line.empty() || equals == std::string::npos || equals == 0)
      continue;
    for (std::size_t i = 0; i <= last_index; ++i) {
      if (!Occurs(line, keys[i].Key))
        continue;
      // Everything after the first "=", untrimmed. An empty value keeps what the field held.
      if (equals + 1 < line.size())
        *keys[i].Target = line.substr(equals + 1);
      break;
    }
  }
  file.CloseFile();
  return true;
}

}  // namespace ern
