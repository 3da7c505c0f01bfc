// <windows.h> comes before the other system headers, which build on it.
#include <windows.h>

#include <string>

#include "conversion/errors.h"
#include "conversion/wide_text_win32.h"

namespace vantrel {

std::string SystemErrorText(int error) {
  wchar_t* text = nullptr;
  DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (size == 0 || !text) return "error " + std::to_string(error);
  std::wstring message(text, size);
  ::LocalFree(text);
  // The system's texts end with a full stop and a line break; the tool's sentences go on.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  return Utf8FromWide(message);
}

}  // namespace vantrel
