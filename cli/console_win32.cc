// <windows.h> comes before the other system headers, which build on it.
#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <clocale>
#include <memory>

#include "cli/console.h"
#include "conversion/wide_text_win32.h"

namespace vantrel::cli {
namespace {

struct LocalFreer {
  void operator()(LPWSTR* block) const { ::LocalFree(block); }
};

}  // namespace

void PrepareConsole() {
  std::setlocale(LC_ALL, "");
  ::SetConsoleOutputCP(CP_UTF8);
}

bool IsTerminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  std::unique_ptr<LPWSTR, LocalFreer> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide.get()[i]));
  return arguments;
}

}  // namespace vantrel::cli
