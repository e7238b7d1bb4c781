// What the exchange register was read from: every folder that the discovery lists and what stands
// in it as "pasport.dat". Two looks that differ mean that a passport or an exchange folder was
// added, changed or removed, and the register is read again; looks that agree cost nothing more.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/platform.h"

namespace ern::watch {

struct TPassportFact {
  std::string Folder;  // as the listing of the working folder gives it
  WinError Code;       // of the look at its passport: kSuccess, kFileNotFound, ...
  TFileFacts Facts;    // where the look succeeded

  bool operator==(const TPassportFact& other) const {
    return Folder == other.Folder && Code == other.Code && Facts.Identity == other.Facts.Identity &&
           Facts.Size == other.Facts.Size && Facts.Modified == other.Facts.Modified;
  }
};

// The folders of the working directory that the discovery reads, in the listing's order, each
// with the look at its passport; nullopt where the working folder cannot be listed.
std::optional<std::vector<TPassportFact>> LookAtPassports();

}  // namespace ern::watch
