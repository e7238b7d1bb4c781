/*
 * Checks one argument at a time; a false result leaves the argument to the caller.
 */
#include "sorting/program_options.h"

namespace ern {

bool ReadCommonOption(const std::string& arg, bool* options_end, TProgramOptions* options) {
  // After "--" even "--help" is left to the caller, and UnknownOption no longer rejects a leading
  // "-".
  if (*options_end)
    return false;
  if (arg == "--")
    *options_end = true;
  else if (arg == "--help" || arg == "-h")
    options->Help = true;
  else if (arg == "--version")
    options->Version = true;
  else
    return false;
  return true;
}

bool UnknownOption(const std::string& arg, bool options_end, TProgramOptions* options) {
  // A lone "-" names a folder.
  if (options_end || arg.size() < 2 || arg[0] != '-')
    return false;
  options->Error = "неизвестный параметр «" + arg + "»";
  return true;
}

}  // namespace ern
