// What dxfcollapse needs of the platform's console: whether a stream is a terminal, and the
// command line's arguments as the program's texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vantrel::cli {

/// Sets the process up for the console: the user's locale for case-blind name comparison and,
/// on Windows, UTF-8 output.
void PrepareConsole();

/// True when |stream| is an interactive terminal (a console window on Windows) that takes the
/// control characters of a status line that rewrites itself: not when TERM is "dumb", and on
/// Linux only when TERM names a terminal at all.
bool IsCapableTerminal(std::FILE* stream);

/// What the tool learns of a name before it starts.
struct NameInfo {
  bool found = false;   // an entry of that name exists
  bool folder = false;  // ... and is a folder
  int error = 0;        // the system's error code when the entry was not found
  bool identity_known = false;
  std::uint64_t device = 0;  // with |file|, which file the name leads to
  std::uint64_t file = 0;
  std::uint64_t size = 0;
};

/// The system's error code that says a name is a folder where a file is wanted.
extern const int kIsAFolderError;

/// Looks |name| up; |follow_links| says whether a symbolic link stands for what it points to.
NameInfo LookUpName(const std::string& name, bool follow_links);

/// The program's arguments, the program's name first. On Windows they come from the wide
/// command line as UTF-8, so that any file name survives.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace vantrel::cli
