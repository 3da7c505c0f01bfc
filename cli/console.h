// What dxfcollapse needs of the platform's console: whether a stream is a terminal, and the
// command line's arguments as the program's texts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vantrel::cli {

/// Sets the process up for the console: the user's locale for case-blind name comparison and,
/// on Windows, UTF-8 output.
void PrepareConsole();

/// True when |stream| is an interactive terminal (a console window on Windows).
bool IsTerminal(std::FILE* stream);

/// The program's arguments, the program's name first. On Windows they come from the wide
/// command line as UTF-8, so that any file name survives.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace vantrel::cli
