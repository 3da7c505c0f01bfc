// <windows.h> comes before the other system headers, which build on it.
#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli/console.h"
#include "conversion/wide_text_win32.h"

namespace vantrel::cli {
namespace {

struct LocalFreer {
  void operator()(LPWSTR* block) const { ::LocalFree(block); }
};

// Gives a console back the mode it had when the program found it, as the program ends.
class ConsoleModeKeeper {
 public:
  ConsoleModeKeeper(HANDLE console, DWORD mode) : console_(console), mode_(mode) {}
  ~ConsoleModeKeeper() { ::SetConsoleMode(console_, mode_); }
  ConsoleModeKeeper(const ConsoleModeKeeper&) = delete;
  ConsoleModeKeeper& operator=(const ConsoleModeKeeper&) = delete;

 private:
  HANDLE console_;
  DWORD mode_;
};

}  // namespace

void PrepareConsole() {
  std::setlocale(LC_ALL, "");
  ::SetConsoleOutputCP(CP_UTF8);
}

bool IsCapableTerminal(std::FILE* stream) {
  const char* term = std::getenv("TERM");
  if (term && std::strcmp(term, "dumb") == 0) return false;
  // A console, not a file, a pipe or the NUL device (which _isatty takes for a terminal too),
  // and one that clears the rest of a line on "ESC [ K": Windows 10 and later do once asked to,
  // until the program ends.
  const auto console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  if (!::SetConsoleMode(console,
                        mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return false;
  }
  static const ConsoleModeKeeper keeper(console, mode);
  return true;
}

const int kIsAFolderError = ERROR_DIRECTORY;  // "The directory name is invalid"

NameInfo LookUpName(const std::string& name, bool follow_links) {
  NameInfo info;
  std::wstring wide = WideFromUtf8(name);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (name.empty() || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    info.error = name.empty() ? ERROR_PATH_NOT_FOUND : static_cast<int>(::GetLastError());
    return info;
  }
  info.found = true;
  info.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  // Which file it is: the volume and the file's index, read through a handle that asks for no
  // access to the contents and shuts nobody out.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle =
      ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION file;
    if (::GetFileInformationByHandle(handle, &file)) {
      info.identity_known = true;
      info.device = file.dwVolumeSerialNumber;
      info.file = (std::uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow;
    }
    ::CloseHandle(handle);
  }
  return info;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  std::unique_ptr<LPWSTR, LocalFreer> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide.get()[i]));
  return arguments;
}

}  // namespace vantrel::cli
