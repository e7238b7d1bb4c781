// The one text the front ends show for an error that ended a start or a run: the window's error
// box and ern-batch's standard error alike.
#pragma once

#include <exception>
#include <string>

namespace ern {

// The error's message with the full-stop rule and, for an Error of the system (files/io_error.h),
// the path on a line of its own (ErrorText). Running out of memory reads "Out of memory", as the
// runtime of the system's platform words it. Any other exception shows its what(), which is
// taken as Windows-1251 like every text of the system. Windows-1251.
std::string FailureText(std::exception_ptr error);

}  // namespace ern
