// The file-name rules that ask the system: existence through stat, lower-casing through the C
// library's locale.
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "conversion/files/file_names.h"

namespace vantrel {

bool FileExists(const std::string& file_name) {
  struct stat st;
  return !file_name.empty() && ::stat(file_name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string AnsiLowerCase(std::string_view text) {
  std::string lowered;
  lowered.reserve(text.size());
  if (MB_CUR_MAX == 1) {
    for (char c : text) lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
  }
  std::mbstate_t in{};
  while (!text.empty()) {
    wchar_t wc;
    std::size_t used = std::mbrtowc(&wc, text.data(), text.size(), &in);
    if (used == 0) used = 1;  // an embedded zero byte
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      // Not a character of this encoding: keep the byte and resynchronise.
      lowered += text.front();
      text.remove_prefix(1);
      in = std::mbstate_t{};
      continue;
    }
    char out[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t made = std::wcrtomb(out, static_cast<wchar_t>(std::towlower(wc)), &state);
    if (made == static_cast<std::size_t>(-1)) {
      lowered.append(text.data(), used);
    } else {
      lowered.append(out, made);
    }
    text.remove_prefix(used);
  }
  return lowered;
}

}  // namespace vantrel
