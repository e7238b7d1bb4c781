// What ern-batch takes from and gives to the console, where Linux and Windows differ: its
// arguments, its working folder and its standard streams. The texts are UTF-8 on both.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace ern::batch {

// Standard output and standard error carry the bytes as they are written: a line feed stays a lone
// line feed on Windows too, as on Linux. On a Windows console they are shown as UTF-8 (the
// console's own code page is given back at exit).
void SetUpStreams();

// Whether the stream shows on a terminal (a console on Windows), where a person follows it.
bool IsTerminal(std::FILE* stream);

// The arguments after the program name. On Windows they are read as the UTF-16 command line and
// converted to UTF-8, whatever the machine's ANSI code page; on Linux they are the bytes given.
std::vector<std::string> Arguments(int argc, char** argv);

// Makes the folder (UTF-8) the working directory; on failure errno says why.
bool ChangeFolder(const std::string& folder);

}  // namespace ern::batch
