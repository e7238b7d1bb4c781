// The output file of a key: "ОТЧЕТЫ\Новые\" + key + ".rpt", and whether a key can name it.
#pragma once

#include <string>
#include <string_view>

#include "files/win_error.h"

namespace ern {

// "ОТЧЕТЫ\Новые\" + key + ".rpt".
std::string OutputPath(std::string_view key);

// Whether a key can name its output file: a plain, non-empty file name inside "ОТЧЕТЫ\Новые\",
// without "\", "/", ":", "*", "?", "<", ">", "|", the double quote or a control byte, whose part
// before the first "." is no device name (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9 in any
// case, trailing spaces ignored), and whose path fits into 259 characters. Gives kSuccess for
// such a key, otherwise the code the run ends with: kInvalidName, or kFilenameTooLong for a path
// too long.
WinError KeyNameError(std::string_view key);
// Raises the IoError of KeyNameError, with the output path, for a key that cannot name its file.
void CheckKeyName(std::string_view key);

}  // namespace ern
