// The one text the front ends show for an error that ended a start or a run: the window's error
// box and ern-batch's standard error alike.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace ern {

// The error's message with the full-stop rule and, for an Error of the system (files/io_error.h),
// the path on a line of its own (ErrorText). Below them, for the errors the staff meet, one line
// in Russian that says what happened and what to do (FailureHint). Running out of memory reads
// "Out of memory", as the runtime of the system's platform words it. Any other exception shows
// its what(), which is taken as Windows-1251 like every text of the system. Windows-1251.
std::string FailureText(std::exception_ptr error);

// The line in Russian below an IoError of the code that concerned the path: what happened and
// what to do, told by the code and by where the path lies (a report in "ОТЧЕТЫ", an output file
// in "ОТЧЕТЫ\Новые\", the folder "ОТЧЕТЫ", a passport, the working folder). Empty where the code
// tells a clerk nothing that could be said better. Windows-1251, without a line end.
std::string FailureHint(std::int32_t code, std::string_view path);

// The line below the error of a working folder that another run holds.
std::string_view RunBusyHint();

}  // namespace ern
