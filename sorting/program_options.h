// What the command lines of both programs, the window ern and ern-batch, have in common: "--"
// ends the options (a folder's name may then start with "-"), --help or -h, --version, and an
// option that neither knows is an error.
#pragma once

#include <string>

namespace ern {

struct TProgramOptions {
  bool Help = false;
  bool Version = false;
  std::string Error;  // not empty: the arguments are wrong, and this says why (UTF-8)
};

// True where the argument is one of the common words, which it then notes.
bool ReadCommonOption(const std::string& arg, bool* options_end, TProgramOptions* options);

// True where the argument is an option that the program does not know (read after its own):
// Error then says so.
bool UnknownOption(const std::string& arg, bool options_end, TProgramOptions* options);

}  // namespace ern
