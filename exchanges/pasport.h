// An exchange's passport "pasport.dat": key=value lines read into a TPasport.
#pragma once

#include <cstdint>
#include <string>

namespace ern {

struct TPasport {
  std::string Site;     // installation-point name
  std::string Cell;     // capacity as written; in the register, the capacity code "0".."3"
  std::string Number1;  // number of the first hundred, as written
  std::string Number2;  // number of the second hundred, as written (or the quoted НЕТ text)

  friend bool operator==(const TPasport&, const TPasport&) = default;
};

struct TPasportKey {
  const char* Key;      // searched for anywhere in a line, case-sensitive
  std::string* Target;  // the string that a line carrying the key fills
};

// The program-wide buffer into which every passport is read.
extern TPasport Pasport;

// "Site", "Cell", "Number1", "Number2", tried in this order on every line.
extern const TPasportKey PasportKeys[4];

// Reads a key=value file into the targets of keys[0..last_index]. False when the file cannot be
// opened (nothing changes), with the code of the failed open in *open_error where given; once
// open, a read or close failure raises IoError.
bool ReadPasport(const std::string& path, const TPasportKey* keys, std::uint16_t last_index,
                 std::int32_t* open_error = nullptr);

}  // namespace ern
