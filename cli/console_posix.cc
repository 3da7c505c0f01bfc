#include <unistd.h>

#include <clocale>

#include "cli/console.h"

namespace vantrel::cli {

void PrepareConsole() { std::setlocale(LC_ALL, ""); }

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace vantrel::cli
