/*
 * Answers the console questions with plain POSIX calls: TERM and isatty for a terminal, stat or
 * lstat for a name, and argv unchanged for the arguments.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "cli/console.h"

namespace vantrel::cli {

void PrepareConsole() { std::setlocale(LC_ALL, ""); }

bool IsCapableTerminal(std::FILE* stream) {
  const char* term = std::getenv("TERM");
  return term && *term && std::strcmp(term, "dumb") != 0 && ::isatty(::fileno(stream)) != 0;
}

const int kIsAFolderError = EISDIR;

NameInfo LookUpName(const std::string& name, bool follow_links) {
  struct stat st;
  NameInfo info;
  // lstat describes a symbolic link itself, so a link whose target is gone is found only without
  // |follow_links|.
  if ((follow_links ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st)) != 0) {
    info.error = errno;
    return info;
  }
  info.found = true;
  info.folder = S_ISDIR(st.st_mode);
  info.identity_known = true;
  info.device = static_cast<std::uint64_t>(st.st_dev);
  // Inode numbers repeat across file systems; only together with the device do they identify a
  // file.
  info.file = static_cast<std::uint64_t>(st.st_ino);
  info.size = static_cast<std::uint64_t>(st.st_size);
  return info;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace vantrel::cli
