// The file-name rules that ask the system: existence through the directory search, lower-casing
// through the user's locale.
#include <windows.h>

#include <memory>
#include <type_traits>

#include "conversion/files/file_names.h"
#include "conversion/wide_text_win32.h"

namespace vantrel {
namespace {

// A search handle must be released with FindClose, not CloseHandle, hence a deleter of its own.
struct FindCloser {
  void operator()(HANDLE search) const { ::FindClose(search); }
};
using SearchHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, FindCloser>;

}  // namespace

bool FileExists(const std::string& file_name) {
  if (file_name.empty()) return false;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(WideFromUtf8(file_name).c_str(), &found);
  // This test comes before the handle is wrapped: INVALID_HANDLE_VALUE is not null, so the
  // unique_ptr would pass it to FindClose.
  if (search == INVALID_HANDLE_VALUE) return false;
  SearchHandle closer(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string AnsiLowerCase(std::string_view text) {
  // LCMapStringEx rejects a source length of 0, so an empty text returns early.
  if (text.empty()) return {};
  if (!IsValidUtf8(text)) {
    std::string lowered(text);
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
  }
  const std::wstring wide = WideFromUtf8(text);
  const int size = static_cast<int>(wide.size());
  // The first call, given no buffer, only measures the result, whose length may differ from the
  // source's. As |size| is explicit and counts no terminator, neither does the result.
  const int lowered_size = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_LOWERCASE, wide.data(),
                                           size, nullptr, 0, nullptr, nullptr, 0);
  std::wstring lowered(static_cast<std::size_t>(lowered_size), L'\0');
  ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_LOWERCASE, wide.data(), size, lowered.data(),
                  lowered_size, nullptr, nullptr, 0);
  return Utf8FromWide(lowered);
}

}  // namespace vantrel
